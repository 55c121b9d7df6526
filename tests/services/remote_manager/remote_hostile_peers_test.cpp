// A host under a load of peers that do not behave, while its paired controller keeps driving it.
#include <gtest/gtest.h>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QMap>
#include <QSignalSpy>
#include <QTimer>
#include <limits>
#include <QTemporaryDir>
#include "core/app_context.h"
#include "globals/controllers/app_logger.h"
#include "support/hostile_peers.h"
#include "support/test_support.h"

using TestSupport::DrivenPair;
using TestSupport::HostileLoad;
using TestSupport::waitUntil;

namespace {
struct FileState {
  qint64 size;
  QDateTime changed;
  bool operator==(const FileState&) const = default;
};

// Every file under the folder, hidden ones too, with its size and time of change.
QMap<QString, FileState> filesUnder(const QString& folder) {
  QMap<QString, FileState> files;
  QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    it.next();
    files.insert(it.filePath(), {it.fileInfo().size(), it.fileInfo().lastModified()});
  }
  return files;
}

// The user's folders, moved into a temporary home for the length of a test.
class PrivateHome {
 public:
  PrivateHome() {
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
      _saved.push_back({name, qgetenv(name)});
      const QString path = std::string_view(name) == "HOME" ? _dir.path() : _dir.filePath(QString::fromLatin1(name).toLower());
      QDir().mkpath(path);
      qputenv(name, path.toLocal8Bit());
    }
  }
  ~PrivateHome() {
    for (const auto& [name, value] : _saved) qputenv(name, value);
  }
  QString path() const { return _dir.path(); }

 private:
  QTemporaryDir _dir;
  std::vector<std::pair<const char*, QByteArray>> _saved;
};
}  // namespace

TEST(RemoteHostilePeersTest, TenThousandHostileFramesLeaveTheHostUpItsControllerDrivingAndNoFileWrittenButShortLogLines) {
  PrivateHome home;
  const QString documents = AppContext::platformDocumentsFolder();
  ASSERT_TRUE(documents.startsWith(home.path())) << documents.toStdString();
  // The host logs as the application's does: to the console and a file in the documents folder.
  LoggerOutput output(QDir(documents).filePath(QStringLiteral("kestrivane.log")));
  output.initialize();
  AppLogger logger(LoggerFilter{}, LoggerPrinter{}, &output);

  int hookCalls = 0;
  RemoteManagerService::Hooks hooks;
  hooks.hostDocument = [&hookCalls]() -> std::optional<std::pair<QString, int>> {
    ++hookCalls;
    return std::nullopt;
  };
  hooks.openDocumentFromRemote = [&hookCalls](Json, QObject*) -> QCoro::Task<std::optional<QString>> {
    ++hookCalls;
    co_return std::nullopt;
  };
  hooks.setupPrompter = [&hookCalls](const ClientRequestSetupCommand&) { ++hookCalls; };
  RemoteManagerService::setHooks(hooks);
  struct ClearHooks {
    ~ClearHooks() { RemoteManagerService::setHooks({}); }
  } clearHooks;

  DrivenPair driven(TestSupport::quickRemoteTimings(), &logger);
  ASSERT_TRUE(driven.pair.pair());
  RemoteConnection* paired = driven.pair.host->serverConnections().first();
  ASSERT_GE(driven.roundTrip(), 0);
  const QMap<QString, FileState> before = filesUnder(home.path());
  const qint64 logBefore = QFileInfo(output.path()).size();

  int roundTrips = 0, unanswered = 0;
  HostileLoad load(driven.pair.hostId);
  const TestSupport::HostileTally tally = load.run(10000, [&] {
    ++roundTrips;
    // A 20 MB message holds the host for seconds in a sanitizer build: an answer is awaited that long.
    if (driven.roundTrip(30000) < 0) ++unanswered;
  });

  EXPECT_GE(tally.total(), 10000);
  EXPECT_EQ(tally.closedWith1009, 2);  // the 20 MB text and binary messages
  EXPECT_EQ(unanswered, 0) << "of " << roundTrips;
  // Only the paired controller's own keys reached the prompter; nothing else reached the editor.
  EXPECT_EQ(driven.commandsAtHost, roundTrips + 1);
  EXPECT_EQ(hookCalls, 0);
  EXPECT_TRUE(driven.pair.host->serverActive());
  EXPECT_TRUE(driven.pair.controller->clientConnected());
  EXPECT_TRUE(waitUntil([&] { return driven.pair.host->serverConnections().size() == 1; }, 15000));
  ASSERT_EQ(driven.pair.host->serverConnections().size(), 1);
  EXPECT_EQ(driven.pair.host->serverConnections().first(), paired);
  EXPECT_TRUE(driven.pair.host->isAccepted(paired));
  EXPECT_GE(driven.roundTrip(), 0);

  // Nothing but the log changed, and the log by little: each link has its lines, errors about
  // peers come at a bounded rate, and no line quotes a frame.
  QMap<QString, FileState> after = filesUnder(home.path());
  after.remove(output.path());
  QMap<QString, FileState> unchanged = before;
  unchanged.remove(output.path());
  EXPECT_EQ(after.keys(), unchanged.keys());
  EXPECT_TRUE(after == unchanged);
  QFile log(output.path());
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  ASSERT_TRUE(log.seek(logBefore));
  const QByteArray written = log.readAll();
  EXPECT_LT(written.size(), 2 * 1024 * 1024);
  qsizetype longest = 0;
  for (const QByteArray& line : written.split('\n')) longest = std::max(longest, line.size());
  EXPECT_LT(longest, 2000);

  EXPECT_FALSE(driven.pair.host->deactivateServer());
  EXPECT_TRUE(waitUntil([&] { return !driven.pair.controller->clientConnected(); }));
}

TEST(RemoteHostilePeersTest, ALinkDroppedForBreakingTheProtocolLeavesTheHostsList) {
  RemoteTimings timings = TestSupport::quickRemoteTimings();
  timings.pingIntervalMs = 200;  // the host's look at its links; the links never say who they are
  DrivenPair driven(timings);
  ASSERT_TRUE(driven.pair.pair());
  const QString hostId = driven.pair.hostId;
  const quint16 port = quint16(QUrl(QStringLiteral("ws://") + hostId).port());
  using TestSupport::clientFrame;
  const struct {
    const char* what;
    QByteArray afterHandshake;
  } cases[] = {
      {"bytes that are no frame", QByteArray(64, 'r')},
      {"text that is not UTF-8", clientFrame(0x1, "\xff\xfe\xc0\xaf")},
      {"a length past any limit", clientFrame(0x2, "x", true, true, quint64(1) << 62)},
      {"a new message inside an unfinished one", clientFrame(0x1, "a", false) + clientFrame(0x1, "b", false)},
      {"a ping longer than a control frame may be", clientFrame(0x9, QByteArray(200, 'p'))},
      {"a reserved opcode", clientFrame(0x3, "reserved")},
  };
  for (const auto& c : cases) {
    TestSupport::RawTcpPeer peer(port);
    const QByteArray bytes = TestSupport::upgradeRequest(hostId) + c.afterHandshake;
    QObject::connect(&peer.socket, &QTcpSocket::connected, &peer.socket, [&peer, bytes] { peer.socket.write(bytes); });
    ASSERT_TRUE(waitUntil([&] { return driven.pair.host->serverConnections().size() == 2; })) << c.what;
    EXPECT_TRUE(waitUntil([&] { return peer.disconnected; })) << c.what;
    EXPECT_TRUE(waitUntil([&] { return driven.pair.host->serverConnections().size() == 1; })) << c.what;
    EXPECT_GE(driven.roundTrip(), 0) << c.what;
  }
  EXPECT_TRUE(driven.pair.host->isAccepted(driven.pair.host->serverConnections().first()));
}

TEST(RemoteHostilePeersTest, LinesAboutPeersAndTheirLinksAreLoggedTwentyAMinuteAndTheRestCounted) {
  QTemporaryDir folder;
  LoggerOutput output(folder.filePath(QStringLiteral("kestrivane.log")));
  output.initialize();
  AppLogger logger(LoggerFilter{}, LoggerPrinter{}, &output);
  DrivenPair driven(TestSupport::quickRemoteTimings(), &logger);
  qint64 now = 0;
  driven.pair.host->setClock([&now] { return now; });
  ASSERT_TRUE(driven.pair.pair());
  auto count = [&output](const char* part) {
    return int(TestSupport::readFile(output.path()).count(part));
  };
  TestSupport::RawPeer peer;
  ASSERT_TRUE(peer.open(driven.pair.hostId));
  ASSERT_TRUE(waitUntil([&] { return peer.received(QString::fromLatin1(RemoteActions::clientInfoRequest)); }));
  now += RemoteTimings{}.failureWindowMs;  // a minute of its own, without the lines of the links so far
  for (int i = 0; i < 50; ++i) peer.socket.sendTextMessage(QStringLiteral("[\"") + QString(2000, QLatin1Char('q')));
  // Said after the 50: its line is counted, not logged, once they have been read.
  peer.sayWhoIAm(QStringLiteral("127.0.0.1"), driven.pair.controller->instanceId());
  ASSERT_TRUE(waitUntil([&] { return driven.pair.host->serverConnections().last()->hasClientInfo(); }));
  EXPECT_EQ(count("frame dropped"), RemoteLimits::peerErrorsLogged);
  EXPECT_EQ(count("further lines about peers are counted, not logged, for a while"), 1);
  EXPECT_EQ(count(QString(400, QLatin1Char('q')).toLatin1().constData()), 0);  // cut short
  EXPECT_GE(driven.roundTrip(), 0);

  now += RemoteTimings{}.failureWindowMs;
  TestSupport::RawPeer next;
  ASSERT_TRUE(next.open(driven.pair.hostId));
  next.socket.sendTextMessage(QStringLiteral("{"));
  ASSERT_TRUE(waitUntil([&] { return count("frame dropped") == RemoteLimits::peerErrorsLogged + 1; }));
  EXPECT_EQ(count("31 more lines about peers were not logged"), 1);
}

// Half-open links cost the host a few KB each and there are never many: a handshake that runs on
// is closed, and past the cap on links not yet paired the oldest goes. The paired controller
// drives on throughout, and once it has left, another pairs in its place after the flood.
TEST(RemoteHostilePeersTest, HalfOpenHandshakesAreCappedInBytesAndInNumber) {
  DrivenPair driven;
  ASSERT_TRUE(driven.pair.pair());
  {
    // Well under the time the host gives a handshake: only the cap can have closed them.
    TestSupport::HalfOpenFlood longHeaders(driven.pair.hostId, 200, 100 * 1024);
    ASSERT_TRUE(waitUntil([&] { return longHeaders.settled(); }, 5000));
    EXPECT_TRUE(waitUntil([&] { return longHeaders.open() == 0; }, 2000)) << longHeaders.open() << " still open";
    EXPECT_GE(driven.roundTrip(), 0);
  }
  {
    TestSupport::HalfOpenFlood slow(driven.pair.hostId, 200, 100);
    waitUntil([&] { return slow.settled() && slow.open() <= RemoteBudget{}.unpairedLinks; }, 5000);
    EXPECT_LE(slow.open(), RemoteBudget{}.unpairedLinks);
    EXPECT_GE(driven.roundTrip(), 0);
    EXPECT_EQ(driven.pair.host->serverConnections().size(), 1);
  }
  EXPECT_TRUE(waitUntil([&] { return driven.pair.host->unpairedLinks() == 0; }));
  ASSERT_FALSE(driven.pair.controller->disconnectClient());
  ASSERT_TRUE(waitUntil([&] { return driven.pair.host->serverConnections().isEmpty(); }));
  auto another = TestSupport::loopbackService();
  ASSERT_FALSE(QCoro::waitFor(another->connectClient(driven.pair.hostId)));
  EXPECT_TRUE(another->clientConnected());
  EXPECT_TRUE(driven.pair.host->hasAcceptedConnections());
}

// A paired controller that stops reading while it asks for documents: what waits to be sent to it
// is capped, and past the cap its link is closed as broken.
TEST(RemoteHostilePeersTest, APairedControllerThatStopsReadingIsClosedOnceTooMuchWaitsForIt) {
  const QString document = QStringLiteral("{\"scripts\":[],\"padding\":\"%1\"}").arg(QString(1024 * 1024, QLatin1Char('p')));
  RemoteManagerService::Hooks hooks;
  hooks.hostDocument = [&document] { return std::optional<std::pair<QString, int>>({document, 0}); };
  RemoteManagerService::setHooks(hooks);
  struct ClearHooks {
    ~ClearHooks() { RemoteManagerService::setHooks({}); }
  } clearHooks;
  RemoteTimings timings = TestSupport::quickRemoteTimings();
  timings.silenceMs = 120000;  // only the queue can close it here
  auto host = TestSupport::loopbackService(timings);
  RemoteBudget budget;
  budget.queuedBytes = 4 * 1024 * 1024;
  host->setBudget(budget);
  const auto [hostId, error] = QCoro::waitFor(host->activateServer(QStringLiteral("127.0.0.1")));
  ASSERT_FALSE(error);
  TestSupport::StalledReader stalled(hostId, 60);
  ASSERT_TRUE(waitUntil([&] { return host->hasAcceptedConnections(); }));
  EXPECT_TRUE(waitUntil([&] { return host->serverConnections().isEmpty(); }, 10000));
}

// Until a link has said who it is, a frame larger than a client information message closes it
// before the host reads it; the paired controller's link takes documents.
TEST(RemoteHostilePeersTest, AnUnpairedLinkSendingAMegabyteFrameIsClosedAndAPairedOneIsRead) {
  DrivenPair driven;
  ASSERT_TRUE(driven.pair.activate());
  QStringList atHost;
  driven.pair.host->serverPrompterCommandListener = [&atHost](const QString& data) { atHost.append(data); };
  const QString big = RemoteMessage{QString::fromLatin1(RemoteActions::prompterCommand),
                                    Json{{"command", RemoteActions::prompterCommand},
                                         {"data", R"({"type":"clientEvent","padding":")" + std::string(1024 * 1024, 'p') + "\"}"}}}
                          .toJson();
  struct Case {
    const char* name;
    bool paired;
  };
  for (const Case c : {Case{"unpaired", false}, Case{"paired", true}}) {
    TestSupport::RawPeer peer;
    ASSERT_TRUE(peer.open(driven.pair.hostId)) << c.name;
    ASSERT_TRUE(waitUntil([&] { return peer.received(QString::fromLatin1(RemoteActions::clientInfoRequest)); })) << c.name;
    if (c.paired) {
      peer.sayWhoIAm(QStringLiteral("127.0.0.1"), QStringLiteral("the-controller"));
      ASSERT_TRUE(waitUntil([&] { return driven.pair.host->hasAcceptedConnections(); })) << c.name;
    }
    peer.socket.sendTextMessage(big);
    if (c.paired) {
      EXPECT_TRUE(waitUntil([&] { return atHost.size() == 1; }, 10000)) << c.name;
      EXPECT_FALSE(peer.closed) << c.name;
      continue;
    }
    ASSERT_TRUE(waitUntil([&] { return peer.closed; }, 10000)) << c.name;
    EXPECT_EQ(peer.closeCode, 1009) << c.name;  // too much data
    EXPECT_TRUE(atHost.isEmpty()) << c.name;
    EXPECT_TRUE(waitUntil([&] { return driven.pair.host->serverConnections().isEmpty(); })) << c.name;
  }
}

// A link that has not upgraded and said who it is within the time limit goes, whatever it sent.
TEST(RemoteHostilePeersTest, ALinkThatDoesNotFinishItsHandshakeInTimeIsClosed) {
  RemoteTimings timings = TestSupport::quickRemoteTimings();
  timings.clientInfoTimeoutMs = 1000;
  DrivenPair driven(timings);
  ASSERT_TRUE(driven.pair.activate());
  const quint16 port = quint16(driven.pair.hostId.section(QLatin1Char(':'), 1).section(QLatin1Char('/'), 0, 0).toUInt());
  const QByteArray code = driven.pair.hostId.section(QLatin1Char('/'), 1).toLatin1();
  for (const QByteArray& sent : {QByteArray(), QByteArray("GET /" + code + " HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n")}) {
    QTcpSocket link;
    bool closed = false;
    QObject::connect(&link, &QTcpSocket::disconnected, &link, [&closed] { closed = true; });
    link.connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(link.waitForConnected(5000));
    if (!sent.isEmpty()) link.write(sent);
    EXPECT_TRUE(waitUntil([&] { return closed; }, 5000)) << sent.constData();
  }
  EXPECT_TRUE(waitUntil([&] { return driven.pair.host->unpairedLinks() == 0; }));
  ASSERT_TRUE(driven.pair.connect());  // a controller that behaves still pairs
}

// What peers do wrong is expected: each refusal or failure is one line of the log, no stack.
TEST(RemoteHostilePeersTest, ARefusedOrFailingPeerAddsOneLogLine) {
  QTemporaryDir folder;
  LoggerOutput output(folder.filePath(QStringLiteral("kestrivane.log")));
  output.initialize();
  AppLogger logger(LoggerFilter{}, LoggerPrinter{}, &output);
  DrivenPair driven(TestSupport::quickRemoteTimings(), &logger);
  ASSERT_TRUE(driven.pair.pair());
  auto lines = [&output] { return TestSupport::readFile(output.path()).count('\n'); };
  const QString wrongCode = driven.pair.hostId.section(QLatin1Char('/'), 0, 0) + QStringLiteral("/ZZZZZZ");
  {
    const qsizetype before = lines();
    TestSupport::RawPeer refused;
    refused.open(wrongCode);
    ASSERT_TRUE(waitUntil([&] { return refused.closed && lines() > before; }));
    TestSupport::pump(100);
    EXPECT_EQ(lines(), before + 1) << TestSupport::readFile(output.path()).toStdString();
  }
  {
    TestSupport::RawPeer peer;
    ASSERT_TRUE(peer.open(driven.pair.hostId));
    ASSERT_TRUE(waitUntil([&] { return peer.received(QString::fromLatin1(RemoteActions::clientInfoRequest)); }));
    TestSupport::pump(100);
    const qsizetype before = lines();
    peer.socket.sendTextMessage(QStringLiteral("{"));
    ASSERT_TRUE(waitUntil([&] { return lines() > before; }));
    TestSupport::pump(100);
    EXPECT_EQ(lines(), before + 1) << TestSupport::readFile(output.path()).toStdString();
  }
}

// A peer that pings as fast as it can and reads none of the answers Qt writes for each costs the
// host little and not for long: past a few pings a second, or past what may wait to be written
// to its link, the link goes, whether it has said who it is, repeated the controller's words or
// paired itself. The paired controller drives on throughout, and pairs again after its own flood.
TEST(RemoteHostilePeersTest, APingFloodClosesItsLinkPairedOrNotAndTheControllerDrivesOn) {
  enum class Who { nobody, copy, paired };
  const struct {
    const char* what;
    Who who;
    bool pingsCounted;  // else only the cap on what waits to be written holds them
  } cases[] = {
      {"a link with the code that has not said who it is", Who::nobody, true},
      {"a second link repeating the controller's client information", Who::copy, true},
      {"the paired link itself", Who::paired, true},
      {"a link not paired, its pings not counted", Who::nobody, false},
      {"the paired link, its pings not counted", Who::paired, false},
  };
  constexpr qint64 flooded = 64ll * 1024 * 1024;
  // Only the flood may close these links here: not a silence, a missing or refused client information.
  RemoteTimings timings = TestSupport::quickRemoteTimings();
  timings.silenceMs = 120000;
  timings.clientInfoTimeoutMs = 60000;
  timings.shouldDisconnectMs = 60000;
  for (const auto& c : cases) {
    DrivenPair driven(timings);
    RemoteBudget budget;
    if (!c.pingsCounted) {
      budget.pingsPerSecond = std::numeric_limits<int>::max();
      budget.queuedBytes = 1024 * 1024;
    }
    driven.pair.host->setBudget(budget);
    ASSERT_TRUE(driven.pair.pair()) << c.what;
    RemoteConnection* controller = driven.pair.host->pairedConnection();
    if (c.who == Who::paired) {
      ASSERT_FALSE(driven.pair.controller->disconnectClient());
      ASSERT_TRUE(waitUntil([&] { return driven.pair.host->serverConnections().isEmpty(); })) << c.what;
    }
    const std::optional<QString> instance = c.who == Who::nobody ? std::nullopt
                                            : c.who == Who::copy ? std::optional(driven.pair.controller->instanceId())
                                                                 : std::optional(QStringLiteral("flooding-controller"));
    TestSupport::FramePeer peer(driven.pair.hostId, instance);
    ASSERT_TRUE(waitUntil([&] {
      if (c.who == Who::paired) return peer.received(RemoteActions::clientInfoAccepted);
      const auto& links = driven.pair.host->serverConnections();
      return links.size() == 2 && (c.who == Who::nobody || links.last()->hasClientInfo());
    })) << c.what;
    // Pings with the most an answer may carry, where only the answers' bytes can close the link.
    peer.flood(flooded, c.pingsCounted ? 0 : 125);
    EXPECT_TRUE(waitUntil([&] { return peer.disconnected; }, 30000)) << c.what;
    EXPECT_LT(peer.pingBytesSent, flooded) << c.what;
    if (c.who == Who::paired) {
      ASSERT_TRUE(waitUntil([&] { return driven.pair.host->serverConnections().isEmpty(); })) << c.what;
      ASSERT_TRUE(driven.pair.connect()) << c.what;
    } else {
      EXPECT_TRUE(waitUntil([&] { return driven.pair.host->serverConnections().size() == 1; })) << c.what;
      EXPECT_EQ(driven.pair.host->pairedConnection(), controller) << c.what;
    }
    EXPECT_GE(driven.roundTrip(), 0) << c.what;
  }
}

// Only what the peer's application sends, and its WebSocket's answers to the host's own pings,
// show that it is there: a paired peer that only pings, or sends pongs nobody asked for, is taken
// as gone as soon as one that says nothing at all, and one that answers is kept, as Qt's WebSocket
// answers by itself.
TEST(RemoteHostilePeersTest, APairedLinkIsKeptByAnsweringTheHostsPingsNotByPingingIt) {
  RemoteTimings timings = TestSupport::quickRemoteTimings();
  timings.silenceMs = 900;
  auto host = TestSupport::loopbackService(timings);
  const auto [hostId, error] = QCoro::waitFor(host->activateServer(QStringLiteral("127.0.0.1")));
  ASSERT_FALSE(error);
  const struct {
    const char* what;
    bool answers;
    void (TestSupport::FramePeer::*tenTimesASecond)();
    bool kept;
  } cases[] = {
      {"answers the host's pings", true, nullptr, true},
      {"pings the host ten times a second and answers nothing", false, &TestSupport::FramePeer::ping, false},
      {"sends pongs of its own ten times a second, answering nothing", false, &TestSupport::FramePeer::pongUnasked, false},
      {"says nothing at all", false, nullptr, false},
  };
  for (const auto& c : cases) {
    TestSupport::FramePeer peer(hostId, QStringLiteral("quiet-controller"));
    peer.answersPings = c.answers;
    ASSERT_TRUE(waitUntil([&] { return peer.received(RemoteActions::clientInfoAccepted); })) << c.what;
    QTimer pinger;
    QObject::connect(&pinger, &QTimer::timeout, &pinger, [&peer, &c] { (peer.*c.tenTimesASecond)(); });
    if (c.tenTimesASecond) pinger.start(100);
    if (c.kept) {
      EXPECT_TRUE(waitUntil([&] { return peer.pingsFromHost >= 4; }, 10000)) << c.what;
      EXPECT_FALSE(peer.disconnected) << c.what;
      EXPECT_TRUE(host->hasAcceptedConnections()) << c.what;
      peer.socket.abort();
    } else {
      EXPECT_TRUE(waitUntil([&] { return peer.disconnected; }, 5000)) << c.what;
    }
    ASSERT_TRUE(waitUntil([&] { return host->serverConnections().isEmpty(); })) << c.what;
  }
  // Qt's own WebSocket, whose answers no test writes.
  TestSupport::RawPeer real;
  ASSERT_TRUE(real.open(hostId));
  real.sayWhoIAm(QStringLiteral("127.0.0.1"), QStringLiteral("quiet-controller"));
  ASSERT_TRUE(waitUntil([&] { return real.received(QString::fromLatin1(RemoteActions::clientInfoAccepted)); }));
  QSignalSpy pings(TestSupport::frameReaderOf(&real.socket), SIGNAL(pingReceived(QByteArray)));
  ASSERT_TRUE(pings.isValid());
  EXPECT_TRUE(waitUntil([&] { return pings.count() >= 4; }, 10000));
  EXPECT_FALSE(real.closed);
  EXPECT_TRUE(host->hasAcceptedConnections());
}
