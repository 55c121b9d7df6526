/*
 * Tests for RemoteManagerService in both roles: a host that takes a port of 9060–9070 and issues a
 * Host ID with a pairing code, and a controller that connects to that Host ID over loopback. The
 * fixture sets the locale to English and installs a FakePrompts, so each snackbar can be checked
 * by its exact text. TearDown clears the static hooks, the prompts instance and the locale,
 * because some tests change all three. Each test drives real links through RemotePair, RawPeer and
 * HandMadeHost, uses QCoro::waitFor to block on a coroutine, and uses waitUntil to poll for
 * effects that arrive later. Tests that depend on the port range first check that no other program
 * holds a port of it.
 */
#include <gtest/gtest.h>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QWebSocketServer>
#include "core/fake_prompts.h"
#include "globals/models/properties.h"
#include "globals/models/universal_document.h"
#include "support/remote_pair.h"
#include "support/test_support.h"
#include "translations/app_translations.h"

using TestSupport::HandMadeHost;
using TestSupport::RawPeer;
using TestSupport::RemotePair;
using TestSupport::waitUntil;

namespace {
const QRegularExpression hostIdPattern(QStringLiteral(R"(^127\.0\.0\.1:(\d+)/[2-9A-HJ-NP-Z]{6}$)"));

int portOf(const QString& hostId) { return hostIdPattern.match(hostId).captured(1).toInt(); }

// Another program holding a port of the range.
std::unique_ptr<QTcpServer> occupy(quint16 port) {
  auto server = std::make_unique<QTcpServer>();
  // EXPECT rather than ASSERT, so a failure still returns the server; the port is streamed into
  // the failure message.
  EXPECT_TRUE(server->listen(QHostAddress::LocalHost, port)) << port;
  return server;
}

// The ports of the host's range that another program on this machine holds (a running copy of the
// application, say), each with the system's reason; empty when the tests may use the whole range.
QString heldPortsOfTheRange() {
  QStringList held;
  // The range is inclusive, eleven ports in all, the same span the activation tests fill.
  for (quint16 port = 9060; port <= 9070; ++port) {
    QTcpServer probe;
    // Each probe gives up its port when it leaves scope, so the check itself leaves nothing held;
    // errorString keeps the system's reason for the report.
    if (!probe.listen(QHostAddress::LocalHost, port)) held << QStringLiteral("%1 (%2)").arg(port).arg(probe.errorString());
  }
  // An empty list joins to an empty string, which is what the callers compare against QString().
  return held.join(QStringLiteral(", "));
}
// Streamed after a failed range check, so a busy machine reads as the cause rather than as a
// broken service.
const char* const portsHeld = "another program on this machine holds ports of 9060-9070 (a running copy of the application?): ";

// The type is put in without escaping, so only plain identifiers are passed;
// commandData("serverEvent") gives {"type":"serverEvent"}.
QString commandData(const char* type) { return QStringLiteral(R"({"type":"%1"})").arg(QLatin1String(type)); }

class RemoteManagerServiceTest : public ::testing::Test {
 protected:
  // The expected messages are English, so the locale is set before any service runs; Prompts then
  // points at this fixture's FakePrompts so that snackbars are recorded.
  void SetUp() override {
    AppTranslations::setCurrentLocale(QLocale(QStringLiteral("en_US")));
    Prompts::setInstance(&prompts);
  }
  // The hooks are static and would carry into the next test, the Prompts instance must stop
  // pointing at the member before it is destroyed, and the French tests leave another locale
  // behind.
  void TearDown() override {
    RemoteManagerService::setHooks({});
    Prompts::setInstance(nullptr);
    AppTranslations::setCurrentLocale(QLocale(QStringLiteral("en_US")));
  }
  // Searches every snackbar recorded since the fixture was made, for exactly this message.
  bool snackbarShows(const QString& text) const {
    for (const SnackbarRequest& s : prompts.snackbars())
      if (s.message == text) return true;
    return false;
  }
  FakePrompts prompts;
};
}  // namespace

// With 9060 and 9061 held, activation waits through each failed port and lands on 9062. A second
// activation is refused and leaves the Host ID as it was. After deactivation and the release of
// both ports, the next activation starts again at 9060 and gets a new code.
TEST_F(RemoteManagerServiceTest, PortsHeldByOtherProgramsAreSkippedAndEachActivationStartsAt9060) {
  // The expected ports would be wrong if another program already held part of the range.
  ASSERT_EQ(heldPortsOfTheRange(), QString()) << portsHeld;
  auto first = occupy(9060);
  auto second = occupy(9061);
  RemotePair pair;
  pair.host->setTimings(RemoteTimings{});  // the real waits: 1.2 s for each port that fails
  QElapsedTimer timer;
  timer.start();
  // The timer covers the whole activation, so the waits for both failed ports are part of the
  // measured time.
  ASSERT_TRUE(pair.activate());
  EXPECT_GE(timer.elapsed(), 3200);  // two failed ports and the start, timers being coarse
  EXPECT_EQ(portOf(pair.hostId), 9062) << pair.hostId.toStdString();
  EXPECT_TRUE(pair.host->serverActive());
  EXPECT_EQ(pair.host->serverHostId(), pair.hostId);

  // activateServer answers a pair whose second member is the error; a host that is already active
  // keeps its Host ID.
  const auto again = QCoro::waitFor(pair.host->activateServer(QStringLiteral("127.0.0.1")));
  ASSERT_TRUE(again.second);
  EXPECT_EQ(again.second->displayText(), QStringLiteral("Exception: Host is already activated"));
  EXPECT_EQ(pair.host->serverHostId(), pair.hostId);

  // deactivateServer answers falsy on success; the second call at the end of this block reports
  // that the host is already deactivated.
  EXPECT_FALSE(pair.host->deactivateServer());
  EXPECT_FALSE(pair.host->serverActive());
  EXPECT_TRUE(pair.host->serverHostId().isEmpty());
  EXPECT_EQ(pair.host->deactivateServer()->message, QStringLiteral("Host is already deactivated"));
  first.reset();
  second.reset();
  // Quick timings, so the second activation does not spend the real waits.
  pair.host->setTimings(TestSupport::quickRemoteTimings());
  const QString previous = pair.hostId;
  ASSERT_TRUE(pair.activate());
  EXPECT_EQ(portOf(pair.hostId), 9060);
  EXPECT_NE(pair.hostId.section(QLatin1Char('/'), 1), previous.section(QLatin1Char('/'), 1));  // a new code
}

// With all eleven ports held, activation fails. The error shown is exactly the listen error of the
// last port, without the "Exception: " prefix.
TEST_F(RemoteManagerServiceTest, WithAllElevenPortsHeldActivationAnswersThePortsOwnError) {
  ASSERT_EQ(heldPortsOfTheRange(), QString()) << portsHeld;
  std::vector<std::unique_ptr<QTcpServer>> held;
  for (quint16 port = 9060; port <= 9070; ++port) held.push_back(occupy(port));
  QTcpServer probe;
  // This probe must fail like the host's last attempt, so that its errorString is what the host's
  // error is compared with.
  ASSERT_FALSE(probe.listen(QHostAddress::LocalHost, 9070));
  RemotePair pair;
  // pair.activate only says whether activation succeeded, so activateServer is then called
  // directly to inspect the id and the error.
  ASSERT_FALSE(pair.activate());
  const auto [id, error] = QCoro::waitFor(pair.host->activateServer(QStringLiteral("127.0.0.1")));
  EXPECT_TRUE(id.isEmpty());
  ASSERT_TRUE(error);
  EXPECT_EQ(error->displayText(), probe.errorString());  // the system's own words, no "Exception: "
  EXPECT_FALSE(pair.host->serverActive());
}

// A controller that pairs is accepted and its details are recorded. Commands flow both ways and
// ticks flow from host to controller. The service refuses to act as host and controller at once,
// and refuses an empty Host ID. Deactivation makes the controller leave without an error.
TEST_F(RemoteManagerServiceTest, APairedControllerIsAcceptedAndCommandsAndTicksPassBothWays) {
  RemotePair pair;
  ASSERT_TRUE(pair.activate());
  // The display id is "(None)" until a controller has paired, and afterwards it is the
  // controller's address.
  EXPECT_EQ(pair.host->getServerConnectionsDisplayId(), QStringLiteral("(None)"));
  ASSERT_TRUE(pair.connect());
  EXPECT_TRUE(pair.controller->clientConnected());
  EXPECT_EQ(pair.host->getServerConnectionsDisplayId(), QStringLiteral("127.0.0.1"));
  // The host's first link carries the controller's instance id and the profile mode "main".
  RemoteConnection* link = pair.host->serverConnections().first();
  EXPECT_EQ(link->instanceId(), pair.controller->instanceId());
  EXPECT_EQ(link->profileMode(), QStringLiteral("main"));

  QStringList atHost, atController;
  std::vector<RemoteTickValues> ticks;
  // The host has one listener for commands; the controller registers a command listener and a tick
  // listener together.
  pair.host->serverPrompterCommandListener = [&atHost](const QString& data) { atHost.append(data); };
  pair.controller->clientAddPrompterCommandListener([&atController](const QString& d) { atController.append(d); },
                                                    [&ticks](const RemoteTickValues& v) { ticks.push_back(v); });
  const QString key = QStringLiteral(R"({"type":"keyboardInput","logicalKeyId":32,"control":false,"shift":false,"alt":false})");
  pair.controller->clientSendCommand(key);
  pair.host->serverSendCommand(commandData("serverEvent"));
  pair.host->serverSendTickValues(false, 4, true, 12.5);
  // The three deliveries travel separately and may arrive in any order, so the wait is for all of
  // them.
  ASSERT_TRUE(waitUntil([&] { return !atHost.isEmpty() && !atController.isEmpty() && !ticks.empty(); }));
  EXPECT_EQ(atHost, QStringList{key});
  EXPECT_EQ(atController, QStringList{commandData("serverEvent")});
  // The values arrive as sent: false, 4, true, 12.5, in that order.
  EXPECT_EQ(ticks.front(), (RemoteTickValues{false, 4, true, 12.5}));

  // Never both modes, and nothing typed is no Host ID.
  EXPECT_EQ(QCoro::waitFor(pair.controller->activateServer(QStringLiteral("127.0.0.1"))).second->message,
            QStringLiteral("Cannot simultaneously Activate Host and also Connect Controller"));
  // A service that is an active host refuses to connect as a controller, with the same message.
  EXPECT_EQ(QCoro::waitFor(pair.host->connectClient(pair.hostId))->message,
            QStringLiteral("Cannot simultaneously Activate Host and also Connect Controller"));
  // A fresh service gets a Host ID of only spaces, which counts as nothing typed.
  EXPECT_EQ(QCoro::waitFor(TestSupport::loopbackService()->connectClient(QStringLiteral("  ")))->displayText(),
            QStringLiteral("Exception: Enter the Host ID first"));

  // Deactivation asks the controller to leave; it does so without an error.
  EXPECT_FALSE(pair.host->deactivateServer());
  // Deactivation must both make the controller disconnect and empty the host's list of
  // connections.
  EXPECT_TRUE(waitUntil([&] { return !pair.controller->clientConnected() && pair.host->serverConnections().isEmpty(); }));
  // Once the link has ended, disconnecting again reports that the client is already disconnected.
  EXPECT_EQ(pair.controller->disconnectClient()->message, QStringLiteral("Client is already disconnected"));
}

// A link whose path lacks this activation's exact code is closed with 1008 "Wrong pairing code"
// and receives nothing. After enough failures from one address, even the right code is held off.
TEST_F(RemoteManagerServiceTest, LinksWithoutThisActivationsCodeAreClosedWith1008AndDriveNothing) {
  RemotePair pair;
  ASSERT_TRUE(pair.activate());
  bool drove = false;
  pair.host->serverPrompterCommandListener = [&drove](const QString&) { drove = true; };
  const QString authority = pair.hostId.section(QLatin1Char('/'), 0, 0);
  const QString code = pair.hostId.section(QLatin1Char('/'), 1);
  // Picks a code sure to differ in its first character: BBBBBB when the real code starts with A,
  // and AAAAAA otherwise.
  const QString wrong = code.startsWith(QLatin1Char('A')) ? QStringLiteral("BBBBBB") : QStringLiteral("AAAAAA");
  // The remembered Host ID lacks the code: refused here, before the host could count it.
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(QCoro::waitFor(pair.controller->connectClient(authority + QLatin1Char('/')))->displayText(),
              QStringLiteral("Exception: Enter the code shown on the Host after the \"/\" of the Host ID"));
  EXPECT_TRUE(pair.host->serverConnections().isEmpty());
  // Four raw attempts: a wrong code, no code, the code in lower case and the code doubled. Each
  // counts as a failure at the host, unlike the six refused at the controller above.
  for (const QString& path : {authority + QLatin1Char('/') + wrong, authority + QLatin1Char('/'),
                              authority + QLatin1Char('/') + code.toLower(), authority + QLatin1Char('/') + code + code}) {
    RawPeer peer;
    peer.open(path);
    ASSERT_TRUE(waitUntil([&] { return peer.closed; })) << path.toStdString();
    EXPECT_EQ(peer.closeCode, 1008);
    EXPECT_EQ(peer.closeReason, QStringLiteral("Wrong pairing code"));
    EXPECT_TRUE(peer.frames.isEmpty());  // nothing was sent to it
    EXPECT_TRUE(pair.host->serverConnections().isEmpty());
  }
  // The fifth failure from this address, so the connect with the right code below is held off.
  const RemoteResult refused = QCoro::waitFor(pair.controller->connectClient(authority + QLatin1Char('/') + wrong));
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->message, QStringLiteral("The Host refused the connection: check the code at the end of the Host ID"));
  EXPECT_FALSE(pair.controller->clientConnected());
  EXPECT_FALSE(drove);

  // Five failures from one address within a minute: even the right code is refused for a while,
  // and the controller says so and for how long.
  const RemoteResult locked = QCoro::waitFor(pair.controller->connectClient(pair.hostId));
  ASSERT_TRUE(locked);
  EXPECT_EQ(locked->message,
            QStringLiteral("The Host holds this device off for 60 s after too many wrong codes: wait, then try again"));
  EXPECT_TRUE(pair.host->serverConnections().isEmpty());
  EXPECT_FALSE(pair.controller->clientConnected());
  // A raw peer using the right Host ID is closed as well; its reason starts with "Held off for ",
  // followed by the time left.
  RawPeer held;
  held.open(pair.hostId);
  ASSERT_TRUE(waitUntil([&] { return held.closed; }));
  EXPECT_EQ(held.closeCode, 1008);
  EXPECT_TRUE(held.closeReason.startsWith(QStringLiteral("Held off for "))) << held.closeReason.toStdString();
}

// A host that refuses says why in its close frame; the controller shows the matching text in its
// own language (an older host's bare 1008 reads as a wrong code).
TEST_F(RemoteManagerServiceTest, EachRefusalReadsAsItsOwnMessageOnTheController) {
  // Read by the connection handler each time a client connects, so setting it per case changes the
  // close reason the server gives.
  QString reason;
  QWebSocketServer refusing(QStringLiteral("refusing"), QWebSocketServer::NonSecureMode);
  ASSERT_TRUE(refusing.listen(QHostAddress::LocalHost, 0));
  // Every connection is closed at once with code 1008 and the current reason, without any exchange
  // before.
  QObject::connect(&refusing, &QWebSocketServer::newConnection, &refusing, [&] {
    QWebSocket* socket = refusing.nextPendingConnection();
    // The server becomes the socket's parent, so the socket is deleted with the server.
    socket->setParent(&refusing);
    socket->close(QWebSocketProtocol::CloseCodePolicyViolated, reason);
  });
  // Each case gives the reason the host sends and the message expected in English and in French. A
  // null French text is compared with the current translation of the key.
  const struct {
    const char* reason;
    const char* english;
    const char* french;
  } cases[] = {
      {"Wrong pairing code", "The Host refused the connection: check the code at the end of the Host ID",
       "L'hôte a refusé la connexion : vérifiez le code à la fin de l'ID de l'hôte"},
      {"", "The Host refused the connection: check the code at the end of the Host ID",
       "L'hôte a refusé la connexion : vérifiez le code à la fin de l'ID de l'hôte"},
      {"Held off for 42 s", "The Host holds this device off for 42 s after too many wrong codes: wait, then try again",
       "L'hôte tient cet appareil à l'écart pendant 42 s après trop de codes erronés : patientez, puis réessayez"},
      {"Already controlled", "Host is already controlled by other Device", nullptr},
      {"No client information", "The Host closed the connection: this device did not say who it is in time",
       "L'hôte a fermé la connexion : cet appareil ne s'est pas présenté à temps"},
  };
  auto controller = TestSupport::loopbackService();
  // The code ABCDEF plays no part here, because the server refuses every link.
  const QString hostId = QStringLiteral("127.0.0.1:%1/ABCDEF").arg(refusing.serverPort());
  for (const auto& c : cases) {
    reason = QString::fromUtf8(c.reason);
    for (const char* locale : {"en_US", "fr_FR"}) {
      AppTranslations::setCurrentLocale(QLocale(QString::fromLatin1(locale)));
      // The locale names start with 'e' or 'f', which selects the column.
      const char* expected = locale[0] == 'e' ? c.english : c.french;
      const RemoteResult error = QCoro::waitFor(controller->connectClient(hostId));
      ASSERT_TRUE(error) << c.reason;
      // When the table has no text, the message must equal what tr_ gives for the key in the
      // current locale.
      if (expected) EXPECT_EQ(error->message, QString::fromUtf8(expected)) << c.reason << " " << locale;
      else EXPECT_EQ(error->message, tr_(QStringLiteral("remoteErrorHostAlreadyControlled"))) << locale;
      EXPECT_FALSE(controller->clientConnected());
    }
  }
}

// Deactivation asks every link to leave. The paired controller goes and shows a snackbar; a second
// link that stays receives the dispose request and is then closed with 1001.
TEST_F(RemoteManagerServiceTest, DeactivatingHostModeAsksEachControllerToLeaveAndClosesWhatStays) {
  RemotePair pair;
  ASSERT_TRUE(pair.pair());
  // It gives the paired instance's id, so the host treats it as a link of the controller rather
  // than as a second controller.
  RawPeer stays;  // a second link of the paired instance, which does not leave on the request
  ASSERT_TRUE(stays.open(pair.hostId));
  stays.sayWhoIAm(QStringLiteral("127.0.0.1"), pair.controller->instanceId());
  // Waits until both links are listed and the newer one has given its client information.
  ASSERT_TRUE(waitUntil([&] { return pair.host->serverConnections().size() == 2 && pair.host->serverConnections().last()->hasClientInfo(); }));
  EXPECT_FALSE(pair.host->deactivateServer());
  ASSERT_TRUE(waitUntil([&] { return !pair.controller->clientConnected(); }));
  EXPECT_TRUE(snackbarShows(QStringLiteral("The Host has stopped Host Mode")));
  ASSERT_TRUE(waitUntil([&] { return stays.closed; }));
  EXPECT_TRUE(stays.received(QString::fromLatin1(RemoteFrames::closeRequestDispose)));
  EXPECT_EQ(stays.closeCode, 1001);
  EXPECT_TRUE(waitUntil([&] { return pair.host->serverConnections().isEmpty(); }));
}

// An address provider that throws makes getId answer an empty address and the "not available"
// error, instead of letting the exception escape.
TEST_F(RemoteManagerServiceTest, AnAddressLookupThatFailsAnswersThatTheAddressIsNotAvailable) {
  auto service = TestSupport::loopbackService();
  service->setAddressProvider([]() -> QString { throw std::runtime_error("the interfaces cannot be listed"); });
  const auto [address, error] = QCoro::waitFor(service->getId());
  EXPECT_TRUE(address.isEmpty());
  ASSERT_TRUE(error);
  EXPECT_EQ(error->displayText(), QStringLiteral("Exception: WiFi IP Address is not available"));
}

// A host busy sending a large document answers no ping until it is through: the controller keeps
// the link while bytes arrive, and drops it once the host has been silent too long.
TEST_F(RemoteManagerServiceTest, AControllerKeepsALinkThatIsReceivingAndDropsOneThatFellSilent) {
  RemoteTimings timings = TestSupport::quickRemoteTimings();
  // Pings every 100 ms and a silence limit of 1200 ms, shorter than the 2 s transfer below.
  timings.pingIntervalMs = 100;
  timings.silenceMs = 1200;
  auto controller = TestSupport::loopbackService(timings);
  HandMadeHost host;
  ASSERT_FALSE(QCoro::waitFor(controller->connectClient(host.hostId())));
  ASSERT_TRUE(controller->clientConnected());
  const int chunks = 40;
  const QByteArray chunk(1024, 'd');
  // Announces a single text frame of 40 × 1024 = 40960 bytes; the payload then trickles in, so the
  // frame stays incomplete for about 2 s.
  host.socket->write(HandMadeHost::textFrameHead(quint64(chunks) * quint64(chunk.size())));
  QElapsedTimer trickle;
  trickle.start();
  for (int i = 0; i < chunks; ++i) {  // a slow link: 1 KB every 50 ms, 2 s in all
    host.socket->write(chunk);
    TestSupport::pump(50);
    // Checked after each chunk: the bytes still arriving must keep the link alive, even though no
    // pong can come back.
    ASSERT_TRUE(controller->clientConnected()) << "dropped after " << trickle.elapsed() << " ms of a live transfer";
  }
  QElapsedTimer silent;
  silent.start();
  // After the last chunk the host sends nothing more, so the controller has up to 5000 ms to drop
  // the link.
  ASSERT_TRUE(waitUntil([&] { return !controller->clientConnected(); }, 5000));
  // The lower bound is 1200 − 2 × 100 = 1000 ms, which allows for the silence being noticed only
  // on a ping tick.
  EXPECT_GE(silent.elapsed(), timings.silenceMs - 2 * timings.pingIntervalMs);
}

// A host that neither accepts nor refuses an open link leaves the controller waiting a while and
// then connected: a host that refuses does so well within that wait.
TEST_F(RemoteManagerServiceTest, AControllerWithoutTheHostsVerdictIsConnectedOnceTheWaitIsOver) {
  RemoteTimings timings = TestSupport::quickRemoteTimings();
  // 600 ms is how long the controller waits for a verdict before it counts itself connected.
  timings.clientVerdictMs = 600;
  auto controller = TestSupport::loopbackService(timings);
  HandMadeHost host(false);
  QElapsedTimer timer;
  timer.start();
  // connectClient answers without an error, but only once the wait is over, as the elapsed time
  // then shows.
  ASSERT_FALSE(QCoro::waitFor(controller->connectClient(host.hostId())));
  EXPECT_GE(timer.elapsed(), timings.clientVerdictMs);
  EXPECT_TRUE(controller->clientConnected());
}

// The reason a host gives for asking a controller to leave is shown on one line, however long.
TEST_F(RemoteManagerServiceTest, AHostsReasonToLeaveIsShownOnOneLine) {
  // The first line of a reason is kept. Surrounding spaces are trimmed and markup is left as text.
  // A reason of 3000 characters becomes reasonChars − 1 characters plus an ellipsis, so
  // reasonChars characters in all.
  const struct {
    QString reason, shown;
  } cases[] = {
      {QStringLiteral("Another presenter\nhas taken over"), QStringLiteral("Another presenter")},
      {QStringLiteral("  <b>Rehearsal</b> is over  "), QStringLiteral("<b>Rehearsal</b> is over")},
      {QString(3000, QLatin1Char('x')), QString(RemoteLimits::reasonChars - 1, QLatin1Char('x')) + QChar(0x2026)},
  };
  for (const auto& c : cases) {
    HandMadeHost host;
    auto controller = TestSupport::loopbackService();
    ASSERT_FALSE(QCoro::waitFor(controller->connectClient(host.hostId())));
    // The leave request is built as the host's own message would be and written as one raw text
    // frame.
    Json payload = Json::object();
    payload["reason"] = toStd(c.reason);
    const QByteArray envelope =
        RemoteMessage{QString::fromLatin1(RemoteActions::clientShouldDisconnect), payload}.toJson().toUtf8();
    // The count is taken first, so that only the snackbar this request adds is checked.
    const size_t before = prompts.snackbars().size();
    host.socket->write(HandMadeHost::textFrameHead(quint64(envelope.size())) + envelope);
    ASSERT_TRUE(waitUntil([&] { return prompts.snackbars().size() > before; }));
    EXPECT_EQ(prompts.snackbars().back().message, c.shown);
  }
}

// A second controller is refused in the host's language and is never shown as connected, while the
// paired controller stays. A raw peer that ignores the request to leave is closed with 1008
// "Already controlled".
TEST_F(RemoteManagerServiceTest, ASecondControllerIsAskedToLeaveInTheHostsLanguageAndThenClosed) {
  RemotePair pair;
  ASSERT_TRUE(pair.pair());
  // Set before the second controller connects, so the host words its refusal in French.
  AppTranslations::setCurrentLocale(QLocale(QStringLiteral("fr_FR")));  // the host's language
  const QString reason = tr_(QStringLiteral("remoteErrorHostAlreadyControlled"));
  // Without a French translation the next checks could not tell the host's language from the
  // controller's.
  ASSERT_NE(reason, QStringLiteral("Host is already controlled by other Device"));
  auto second = TestSupport::loopbackService();
  // It waits for the host's verdict: it is never connected, and its connect answers the reason.
  bool everConnected = false;
  // Keeps any true reported by clientConnectedChanged, so that even a brief connected state would
  // fail the test.
  QObject::connect(second.get(), &RemoteManagerService::clientConnectedChanged, second.get(),
                   [&everConnected](bool connected) { everConnected |= connected; });
  QElapsedTimer timer;
  timer.start();
  const RemoteResult refused = QCoro::waitFor(second->connectClient(pair.hostId));
  ASSERT_TRUE(refused);
  // The connect call returns only with the host's verdict, measured here to take at least 2800 ms.
  EXPECT_GE(timer.elapsed(), 2800);
  EXPECT_EQ(refused->displayText(), reason);  // the host's words, as they are
  EXPECT_FALSE(everConnected);
  EXPECT_FALSE(second->clientConnected());
  EXPECT_FALSE(second->clientBusy());
  EXPECT_TRUE(waitUntil([&] { return pair.host->serverConnections().size() == 1; }));
  // After the refusal, the only link left is the original one, and it is still accepted.
  EXPECT_TRUE(pair.host->isAccepted(pair.host->serverConnections().first()));
  EXPECT_TRUE(pair.controller->clientConnected());

  // A peer that does not leave on the request is closed by the host.
  RawPeer stubborn;
  ASSERT_TRUE(stubborn.open(pair.hostId));
  stubborn.sayWhoIAm(QStringLiteral("127.0.0.1"));
  // Up to 6 s for the host to close a peer that does not leave on request.
  ASSERT_TRUE(waitUntil([&] { return stubborn.closed; }, 6000));
  EXPECT_TRUE(stubborn.received(QString::fromLatin1(RemoteActions::clientShouldDisconnect)));
  EXPECT_EQ(stubborn.closeCode, 1008);
  EXPECT_EQ(stubborn.closeReason, QStringLiteral("Already controlled"));
}

// A laptop on the wire and on Wi-Fi names one address while its link leaves from another: the code
// alone lets it in, it reports the address its link really uses, and the host shows what it sees.
TEST_F(RemoteManagerServiceTest, AControllerWhoseLinkLeavesFromAnotherAddressPairsAndTheHostShowsTheAddressItSees) {
  // A peer that claims a marked-up address is accepted on its code alone; the host then shows the
  // address it sees, not the claim. A controller whose own address differs from its link's source
  // reports the link's address. Links that have not said who they are, or that are being asked to
  // leave, do not change the display.
  RemotePair first;
  ASSERT_TRUE(first.activate());
  RawPeer claiming;
  ASSERT_TRUE(claiming.open(first.hostId));
  claiming.sayWhoIAm(QStringLiteral("<b>192.168.1.20</b>"));
  ASSERT_TRUE(waitUntil([&] { return first.host->hasAcceptedConnections(); }));
  EXPECT_FALSE(claiming.closed);
  EXPECT_EQ(first.host->getServerConnectionsDisplayId(), QStringLiteral("127.0.0.1"));

  RemotePair pair;
  pair.controller->setAddressProvider([] { return QStringLiteral("192.168.1.20"); });  // its Wi-Fi
  // Reached at 127.0.0.2, the controller's link leaves from 127.0.0.1, as a docked laptop's does
  // from its wired address.
  ASSERT_TRUE(pair.activate(QStringLiteral("127.0.0.2")));
  ASSERT_TRUE(pair.connect());
  ASSERT_EQ(pair.host->serverConnections().size(), 1);
  const RemoteConnection* link = pair.host->serverConnections().first();
  EXPECT_EQ(link->peerAddress(), QStringLiteral("127.0.0.1"));
  EXPECT_EQ(link->clientId(), QStringLiteral("127.0.0.1"));
  EXPECT_EQ(pair.host->getServerConnectionsDisplayId(), QStringLiteral("127.0.0.1"));

  // "Controlled By" names only the paired live link: not one that has not said who it is, nor a
  // second controller that is asked to leave.
  RawPeer silent;
  ASSERT_TRUE(silent.open(pair.hostId));
  RawPeer second;
  ASSERT_TRUE(second.open(pair.hostId));
  second.sayWhoIAm(QStringLiteral("127.0.0.1"), QStringLiteral("another-instance"));
  // Waits for three links, with the last one having given its client information, before checking
  // the display.
  ASSERT_TRUE(waitUntil([&] { return pair.host->serverConnections().size() == 3 && pair.host->serverConnections().last()->hasClientInfo(); }));
  EXPECT_EQ(pair.host->getServerConnectionsDisplayId(), QStringLiteral("127.0.0.1"));
}

TEST_F(RemoteManagerServiceTest, APeerThatNeverSaysWhoItIsIsClosed) {
  RemotePair pair;
  RemoteTimings timings = TestSupport::quickRemoteTimings();
  // A peer gets 300 ms to send its client information before it is closed with 1008 "No client
  // information".
  timings.clientInfoTimeoutMs = 300;
  pair.host->setTimings(timings);
  ASSERT_TRUE(pair.activate());
  RawPeer silent;
  ASSERT_TRUE(silent.open(pair.hostId));
  ASSERT_TRUE(waitUntil([&] { return silent.closed; }));
  EXPECT_EQ(silent.closeCode, 1008);
  EXPECT_EQ(silent.closeReason, QStringLiteral("No client information"));
  EXPECT_TRUE(waitUntil([&] { return pair.host->serverConnections().isEmpty(); }));
}

// Bad frames from an accepted peer are dropped and the link stays up, even when the listener
// throws; a single frame larger than maxFrameBytes closes the link with 1009.
TEST_F(RemoteManagerServiceTest, MalformedFramesAreDroppedWithTheLinkKeptAndOversizedOnesCloseIt) {
  RemotePair pair;
  ASSERT_TRUE(pair.activate());
  QStringList atHost;
  // The listener records each command it receives and throws on "boom", to show that a listener's
  // exception does not end the link.
  pair.host->serverPrompterCommandListener = [&atHost](const QString& data) {
    atHost.append(data);
    if (data.contains(QLatin1String("boom"))) throw std::invalid_argument("Unexpected type: boom");
  };
  RawPeer peer;
  ASSERT_TRUE(peer.open(pair.hostId));
  peer.sayWhoIAm(QStringLiteral("127.0.0.1"));
  ASSERT_TRUE(waitUntil([&] { return pair.host->hasAcceptedConnections(); }));
  // Seven bad frames: broken JSON, an array, data that is not a string, data that is not JSON, a
  // clientRequestSetup command, the throwing "boom" command, and an unknown action.
  for (const char* bad : {"{", "[]", R"({"action":"Action_PrompterCommand","payload":{"data":5}})",
                          R"({"action":"Action_PrompterCommand","payload":{"data":"not json"}})",
                          R"({"action":"Action_PrompterCommand","payload":{"data":"{\"type\":\"clientRequestSetup\"}"}})",
                          R"({"action":"Action_PrompterCommand","payload":{"data":"{\"type\":\"boom\"}"}})",
                          R"({"action":"Action_Unknown","payload":{}})"})
    peer.socket.sendTextMessage(QString::fromUtf8(bad));
  peer.socket.sendTextMessage(QStringLiteral(R"({"action":"Action_PrompterCommand","payload":{"data":"{\"type\":\"clientEvent\"}"}})"));
  // Waiting for two entries, the last being clientEvent, leaves room for only one of the bad
  // frames to have reached the listener.
  ASSERT_TRUE(waitUntil([&] { return atHost.size() == 2; }));
  EXPECT_EQ(atHost.last(), QStringLiteral(R"({"type":"clientEvent"})"));
  EXPECT_FALSE(peer.closed);

  // maxFrameBytes + 16 characters in one frame; the close can take a while, so the wait is up to
  // 10 s.
  peer.socket.sendTextMessage(QString(int(RemoteLimits::maxFrameBytes) + 16, QLatin1Char('x')));
  ASSERT_TRUE(waitUntil([&] { return peer.closed; }, 10000));
  EXPECT_EQ(peer.closeCode, 1009);  // too much data
}

TEST_F(RemoteManagerServiceTest, ConnectReportsAnAbsentSilentOrStartingHostAsAnError) {
  ASSERT_EQ(heldPortsOfTheRange(), QString()) << portsHeld;
  auto controller = TestSupport::loopbackService();
  // After the range check nothing listens on 9069, so the system refuses and its words become the
  // message.
  const RemoteResult absent = QCoro::waitFor(controller->connectClient(QStringLiteral("127.0.0.1:9069/ABCDEF")));
  ASSERT_TRUE(absent);
  EXPECT_EQ(absent->message, QStringLiteral("Connection refused"));
  EXPECT_FALSE(controller->clientConnected());

  QTcpServer silent;  // takes the connection and never answers the handshake
  ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
  // The TCP connect succeeds but no WebSocket handshake follows, which is reported as the host not
  // answering.
  const RemoteResult slow = QCoro::waitFor(
      controller->connectClient(QStringLiteral("127.0.0.1:%1/ABCDEF").arg(silent.serverPort())));
  ASSERT_TRUE(slow);
  EXPECT_EQ(slow->message, QStringLiteral("The Host did not answer: check the Host ID and that both devices are on the same network"));
  EXPECT_FALSE(controller->clientConnected());

  // A host reached before it is active says so and the link closes with the private code.
  int closeCode = -1;
  QWebSocketServer starting(QStringLiteral("starting"), QWebSocketServer::NonSecureMode);
  ASSERT_TRUE(starting.listen(QHostAddress::LocalHost, 0));
  // Answers each connection with the not-active close request and records the close code the
  // controller uses.
  QObject::connect(&starting, &QWebSocketServer::newConnection, &starting, [&] {
    QWebSocket* socket = starting.nextPendingConnection();
    socket->setParent(&starting);  // the accepted socket is ours to delete
    QObject::connect(socket, &QWebSocket::disconnected, socket, [socket, &closeCode] { closeCode = int(socket->closeCode()); });
    socket->sendTextMessage(QString::fromLatin1(RemoteFrames::closeRequestServerNotActive));
  });
  const RemoteResult early = QCoro::waitFor(
      controller->connectClient(QStringLiteral("127.0.0.1:%1/ABCDEF").arg(starting.serverPort())));
  ASSERT_TRUE(early);
  EXPECT_EQ(early->displayText(), QStringLiteral("Exception: Server is not active"));
  EXPECT_FALSE(controller->clientConnected());
  EXPECT_TRUE(waitUntil([&] { return closeCode != -1; }));
  // The controller answers the request by closing with the application's own serverNotActive code.
  EXPECT_EQ(closeCode, RemoteCloseCodes::serverNotActive);
}

TEST_F(RemoteManagerServiceTest, DocumentsTravelAndTheSaveBackWritesOnlyOverAPathThatWasSent) {
  // The document hook answers a text with an offset of 7, and later nullopt once hostDocument is
  // reset.
  std::optional<std::pair<QString, int>> hostDocument = std::pair<QString, int>{QStringLiteral("{\"scripts\":[]}"), 7};
  Json opened;
  RemoteManagerService::Hooks hooks;
  hooks.hostDocument = [&hostDocument] { return hostDocument; };
  // Records what the host is asked to open and answers no error, so the send counts as accepted.
  hooks.openDocumentFromRemote = [&opened](Json payload, QObject*) -> QCoro::Task<std::optional<QString>> {
    opened = payload;
    co_return std::nullopt;
  };
  RemoteManagerService::setHooks(hooks);
  RemotePair pair;
  ASSERT_TRUE(pair.pair());

  std::vector<std::pair<std::optional<QString>, std::optional<int>>> answers;
  // The listener gets the document, the offset and an error; only the first two are kept here.
  pair.controller->documentListener = [&answers](std::optional<QString> d, std::optional<int> o, std::optional<QString>) {
    answers.push_back({d, o});
  };
  pair.controller->clientSendDocumentRequest();
  ASSERT_TRUE(waitUntil([&] { return answers.size() == 1; }));
  EXPECT_EQ(answers[0].first, QStringLiteral("{\"scripts\":[]}"));
  EXPECT_EQ(answers[0].second, 7);
  hostDocument.reset();
  pair.controller->clientSendDocumentRequest();
  ASSERT_TRUE(waitUntil([&] { return answers.size() == 2; }));
  EXPECT_EQ(answers[1].first, std::nullopt);
  // With no document on the host, the document is nullopt and the offset is −1.
  EXPECT_EQ(answers[1].second, -1);

  QTemporaryDir dir;
  const QString sent = dir.filePath(QStringLiteral("talk.kvnd"));
  const QString other = dir.filePath(QStringLiteral("other.kvnd"));
  ASSERT_TRUE(TestSupport::writeFile(sent, "before"));
  ASSERT_TRUE(TestSupport::writeFile(other, "untouched"));
  std::vector<std::optional<QString>> sendAnswers;
  pair.controller->remoteSendDocumentListener = [&sendAnswers](std::optional<QString> e) { sendAnswers.push_back(e); };
  Json payload = Json::object();
  payload["path"] = toStd(sent);
  payload["name"] = "talk.kvnd";
  // The bytes are Base64 of "before", the same as the file already holds.
  payload["bytes"] = QByteArray("before").toBase64().toStdString();
  pair.controller->clientRemoteSendDocumentRequest(payload);
  ASSERT_TRUE(waitUntil([&] { return sendAnswers.size() == 1; }));
  EXPECT_EQ(sendAnswers[0], std::nullopt);
  EXPECT_EQ(opened, payload);
  // The controller remembers the path it sent, which allows a later save back over it.
  EXPECT_TRUE(pair.controller->sentDocumentPaths().contains(sent));

  // A file name that could climb out of the cache folder, and a name or path of more than one
  // line, are refused before the editor sees them.
  for (const auto& [key, value] : std::vector<std::pair<const char*, std::string>>{
           {"name", "../evil.kvnd"}, {"name", "talk\n.kvnd"}, {"name", "talk\u2028.kvnd"}, {"path", toStd(sent) + "\r\nx"}}) {
    Json refused = payload;
    refused[key] = value;
    // opened is reset, so a null afterwards proves that the hook was not called for this payload.
    opened = Json();
    const size_t asked = sendAnswers.size();
    pair.controller->clientRemoteSendDocumentRequest(refused);
    ASSERT_TRUE(waitUntil([&] { return sendAnswers.size() == asked + 1; })) << value;
    EXPECT_EQ(sendAnswers.back(), QStringLiteral("Failed to open Document on Host")) << value;
    EXPECT_TRUE(opened.is_null()) << value;
  }

  // Builds a save payload from a path; the name is the last path segment.
  auto saveBack = [&](const QString& path, const QByteArray& bytes) {
    Json back = Json::object();
    back["path"] = toStd(path);
    back["name"] = toStd(path.section(QLatin1Char('/'), -1));
    back["bytes"] = bytes.toBase64().toStdString();
    pair.host->serverSaveRemoteRemoteDocumentRequest(back);
  };
  const QByteArray after = UniversalDocument::empty(Properties::defaults())->toText();
  // The save over "other", which was never sent, comes first; once "sent" has changed, "other"
  // must still read "untouched".
  saveBack(other, after);
  saveBack(sent, after);
  ASSERT_TRUE(waitUntil([&] { return TestSupport::readFile(sent) == after; }));
  EXPECT_EQ(TestSupport::readFile(other), "untouched");
  // The expected text is spelled exactly as the application shows it.
  EXPECT_TRUE(snackbarShows(QStringLiteral("Saved Document from Host has been receved")));
}

// How a link ended, said on the controller when no prompter runs: the host's application quit,
// the link broke, or this device left (nothing to say).
TEST_F(RemoteManagerServiceTest, AnEndedLinkSaysWhetherTheHostClosedOrTheLinkBroke) {
  const QString hostClosed = QStringLiteral("The Host application has closed");
  const QString lost = QStringLiteral("The connection to the Host has been lost");
  size_t from = 0;
  // Only snackbars from index "from" on are searched, so each block sees just its own.
  auto shown = [&](const QString& text) {
    for (size_t k = from; k < prompts.snackbars().size(); ++k)
      if (prompts.snackbars()[k].message == text) return true;
    return false;
  };
  {
    RemotePair pair;
    ASSERT_TRUE(pair.pair());
    // Closing the links for a quit makes the controller say that the host application has closed.
    pair.host->closeLinksForQuit();
    ASSERT_TRUE(waitUntil([&] { return !pair.controller->clientConnected(); }));
    EXPECT_TRUE(waitUntil([&] { return shown(hostClosed); }));
    EXPECT_FALSE(shown(lost));
  }
  from = prompts.snackbars().size();
  {
    HandMadeHost host;
    auto controller = TestSupport::loopbackService();
    ASSERT_FALSE(QCoro::waitFor(controller->connectClient(host.hostId())));
    ASSERT_TRUE(host.socket);
    // abort drops the TCP link without a close frame, which reads as a lost connection.
    host.socket->abort();
    ASSERT_TRUE(waitUntil([&] { return !controller->clientConnected(); }));
    EXPECT_TRUE(waitUntil([&] { return shown(lost); }));
    EXPECT_FALSE(shown(hostClosed));
  }
  from = prompts.snackbars().size();
  {
    RemotePair pair;
    ASSERT_TRUE(pair.pair());
    // When the device leaves by itself, neither message appears, even after 100 ms of events.
    ASSERT_FALSE(pair.controller->disconnectClient());
    ASSERT_TRUE(waitUntil([&] { return !pair.controller->clientConnected(); }));
    TestSupport::pump(100);
    EXPECT_FALSE(shown(lost));
    EXPECT_FALSE(shown(hostClosed));
  }
}

// The controller is the link that paired: another link is refused with the host's reason whatever
// it says of itself, all that the controller said included, and gets nothing of the host while the
// controller is there. Once the controller has gone, the same Host ID pairs again.
TEST_F(RemoteManagerServiceTest, OnlyTheLinkThatPairedDrivesTheHostWhateverAnotherLinkSaysOfItself) {
  int documentsAsked = 0;
  RemoteManagerService::Hooks hooks;
  // Counts the document hook's calls; refused links must never cause one.
  hooks.hostDocument = [&documentsAsked] {
    ++documentsAsked;
    return std::optional<std::pair<QString, int>>({QStringLiteral("{\"scripts\":[]}"), 0});
  };
  RemoteManagerService::setHooks(hooks);
  RemotePair pair;
  RemoteTimings timings = TestSupport::quickRemoteTimings();
  // 300 ms before a refused link is closed, so each round of the loop ends quickly.
  timings.shouldDisconnectMs = 300;
  pair.host->setTimings(timings);
  ASSERT_TRUE(pair.pair());
  RemoteConnection* controller = pair.host->pairedConnection();
  ASSERT_NE(controller, nullptr);
  QStringList atHost;
  pair.host->serverPrompterCommandListener = [&atHost](const QString& data) { atHost.append(data); };
  const std::string instance = toStd(pair.controller->instanceId());
  // Six identities: the controller's own instance with main, remote and no profile mode, or
  // another clientId; another instance; and the host's own instance. Every one is refused.
  const Json infos[] = {
      Json{{"clientId", "127.0.0.1"}, {"instanceId", instance}, {"profileMode", "main"}},
      Json{{"clientId", "127.0.0.1"}, {"instanceId", instance}, {"profileMode", "remote"}},
      Json{{"clientId", "192.168.1.20"}, {"instanceId", instance}, {"profileMode", "main"}},
      Json{{"clientId", "127.0.0.1"}, {"instanceId", instance}},
      Json{{"clientId", "127.0.0.1"}, {"instanceId", "another-instance"}, {"profileMode", "voice"}},
      Json{{"clientId", "127.0.0.1"}, {"instanceId", toStd(pair.host->instanceId())}, {"profileMode", "main"}},
  };
  const QString key = QStringLiteral(R"({"type":"keyboardInput","logicalKeyId":32,"control":false,"shift":false,"alt":false})");
  const QString keyFrame = RemoteMessage{QString::fromLatin1(RemoteActions::prompterCommand),
                                         Json{{"command", RemoteActions::prompterCommand}, {"data", toStd(key)}}}
                               .toJson();
  for (const Json& info : infos) {
    RawPeer other;
    ASSERT_TRUE(other.open(pair.hostId));
    // Answers only after the host has asked, as a real controller does.
    ASSERT_TRUE(waitUntil([&] { return other.received(QString::fromLatin1(RemoteActions::clientInfoRequest)); }));
    other.socket.sendTextMessage(RemoteMessage{QString::fromLatin1(RemoteActions::clientInfoResponse), info}.toJson());
    ASSERT_TRUE(waitUntil([&] { return pair.host->serverConnections().last()->hasClientInfo(); })) << info.dump();
    // What it asks for and what the host streams to its controller.
    other.socket.sendTextMessage(RemoteMessage{QString::fromLatin1(RemoteActions::documentRequest), Json::object()}.toJson());
    other.socket.sendTextMessage(keyFrame);
    // The host streams a tick and a command to its controller; the refused link must receive
    // neither.
    pair.host->serverSendTickValues(false, 3, true, 12.5);
    pair.host->serverSendCommand(commandData("serverEvent"));
    ASSERT_TRUE(waitUntil([&] { return other.closed; })) << info.dump();
    EXPECT_EQ(other.closeCode, 1008) << info.dump();
    EXPECT_EQ(other.closeReason, QStringLiteral("Already controlled")) << info.dump();
    // Exactly two frames reach the refused link: the info request waited for above and the refusal
    // carrying the reason. No document, tick or command is among them.
    ASSERT_EQ(other.frames.size(), 2) << other.frames.join(QStringLiteral("\n")).toStdString();
    EXPECT_TRUE(other.frames[1].contains(QStringLiteral("Host is already controlled by other Device"))) << info.dump();
    EXPECT_EQ(pair.host->pairedConnection(), controller) << info.dump();
    EXPECT_EQ(pair.host->getServerConnectionsDisplayId(), QStringLiteral("127.0.0.1"));
  }
  EXPECT_EQ(documentsAsked, 0);
  EXPECT_TRUE(atHost.isEmpty());
  EXPECT_TRUE(pair.controller->clientConnected());

  // The controller leaves: the link repeating its words is the controller now.
  ASSERT_FALSE(pair.controller->disconnectClient());
  ASSERT_TRUE(waitUntil([&] { return pair.host->serverConnections().isEmpty(); }));
  EXPECT_EQ(pair.host->pairedConnection(), nullptr);
  RawPeer next;
  ASSERT_TRUE(next.open(pair.hostId));
  // The same instance id that was refused before is now accepted as the new controller.
  next.sayWhoIAm(QStringLiteral("127.0.0.1"), pair.controller->instanceId());
  ASSERT_TRUE(waitUntil([&] { return next.received(QString::fromLatin1(RemoteActions::clientInfoAccepted)); }));
  EXPECT_EQ(pair.host->pairedConnection(), pair.host->serverConnections().first());
  next.socket.sendTextMessage(keyFrame);
  EXPECT_TRUE(waitUntil([&] { return atHost == QStringList{key}; }));
}

// A file or a document larger than one frame of the link is not sent, whichever side sends it: the
// sender hears why in its own language and the link stays up for what comes next.
TEST_F(RemoteManagerServiceTest, ADocumentTooLargeForTheLinkIsNotSentEitherWayAndTheLinkStays) {
  // 13 MB of a file is more than 16 MB once in Base64.
  const QByteArray file(13 * 1024 * 1024, 'd');
  // 13 MiB of content, which exceeds the 16 MiB limit once Base64 has grown it by a third.
  Json payload = Json::object();
  payload["path"] = "/home/presenter/talk.kvnd";
  payload["name"] = "talk.kvnd";
  payload["bytes"] = file.toBase64().toStdString();
  TestSupport::HostDocumentTooLarge host;
  RemotePair pair;
  ASSERT_TRUE(pair.pair());
  QStringList atHost, atController;
  pair.host->serverPrompterCommandListener = [&atHost](const QString& data) { atHost.append(data); };
  // An empty tick listener, since only commands are counted here.
  pair.controller->clientAddPrompterCommandListener([&atController](const QString& data) { atController.append(data); }, {});

  std::optional<std::tuple<std::optional<QString>, std::optional<int>, std::optional<QString>>> answer;
  pair.controller->documentListener = [&answer](std::optional<QString> d, std::optional<int> o, std::optional<QString> e) {
    answer = {d, o, e};
  };
  // Each way sends the oversized document and returns the sender's error, or nullopt if there was
  // none.
  const struct {
    const char* way;
    std::function<std::optional<QString>()> send;  // the sender's error
  } ways[] = {
      {"the controller's file to the host",
       [&] {
         const RemoteResult refused = pair.controller->clientRemoteSendDocumentRequest(payload);
         // A truthy RemoteResult carries the refusal, whose message is compared.
         return refused ? std::optional(refused->message) : std::nullopt;
       }},
      {"the host's document, asked for by the controller",
       [&]() -> std::optional<QString> {
         answer.reset();
         pair.controller->clientSendDocumentRequest();
         // Up to 20 s, because the host's document is large; without an answer the way reports "no
         // answer".
         if (!waitUntil([&] { return answer.has_value(); }, 20000)) return QStringLiteral("no answer");
         EXPECT_EQ(std::get<0>(*answer), std::nullopt);
         EXPECT_EQ(std::get<1>(*answer), -1);
         return std::get<2>(*answer);
       }},
      {"the host's save of the controller's file",
       [&] {
         const RemoteResult refused = pair.host->serverSaveRemoteRemoteDocumentRequest(payload);
         return refused ? std::optional(refused->message) : std::nullopt;
       }},
  };
  for (const char* locale : {"en_US", "fr_FR"}) {
    AppTranslations::setCurrentLocale(QLocale(QString::fromLatin1(locale)));
    // The expected text is formatted with 16 in the current locale, so both languages are covered.
    const QString expected = tr_(QStringLiteral("remoteErrorDocumentTooLarge"), {QStringLiteral("16")});
    for (const auto& w : ways) {
      EXPECT_EQ(w.send(), expected) << w.way << " " << locale;
      // The link carries on both ways.
      const qsizetype before = atHost.size() + atController.size();
      pair.controller->clientSendCommand(commandData("clientEvent"));
      pair.host->serverSendCommand(commandData("serverEvent"));
      EXPECT_TRUE(waitUntil([&] { return atHost.size() + atController.size() == before + 2; })) << w.way << " " << locale;
      EXPECT_TRUE(pair.controller->clientConnected()) << w.way;
    }
  }
  EXPECT_EQ(host.opened, 0);
  // A refused file is not remembered as sent, so no save back could write over it.
  EXPECT_TRUE(pair.controller->sentDocumentPaths().isEmpty());
  // Confirms the French text, so that the French round really differs from the English one.
  EXPECT_EQ(tr_(QStringLiteral("remoteErrorDocumentTooLarge"), {QStringLiteral("16")}),
            QStringLiteral("Ce document est trop volumineux pour être envoyé à l'autre appareil : la liaison transporte au plus 16 Mio à la fois"));
}

// A link closed for a message larger than it carries (by an older peer's host, or by this device
// on what such a host sent) is said to be so on the controller, in its language.
TEST_F(RemoteManagerServiceTest, ALinkClosedForAMessageTooLargeSaysSoOnTheController) {
  // The same notice for every cause, shown as a snackbar and kept as the close notice.
  const QString said = QStringLiteral("The connection to the Host was closed: a message was too large for it (at most 16 MiB at once)");
  const struct {
    const char* what;
    std::function<void(HandMadeHost&, RemoteManagerService&)> cause;
  } cases[] = {
      {"the host closes the link for what the controller sent",
       [](HandMadeHost& host, RemoteManagerService&) { host.socket->write(QByteArray::fromHex("880203f1")); }},
      {"the host sends more than the link carries",
       [](HandMadeHost& host, RemoteManagerService&) {
         // Only 1 KB follows a header announcing maxFrameBytes + 1 bytes, so the link ends without
         // the full payload ever arriving.
         host.socket->write(HandMadeHost::textFrameHead(RemoteLimits::maxFrameBytes + 1) + QByteArray(1024, 'x'));
       }},
  };
  for (const auto& c : cases) {
    HandMadeHost host;
    auto controller = TestSupport::loopbackService();
    ASSERT_FALSE(QCoro::waitFor(controller->connectClient(host.hostId()))) << c.what;
    c.cause(host, *controller);
    ASSERT_TRUE(waitUntil([&] { return !controller->clientConnected(); })) << c.what;
    EXPECT_TRUE(waitUntil([&] { return snackbarShows(said); })) << c.what;
    // clientCloseNotice keeps the same text after the snackbar has been shown.
    EXPECT_EQ(controller->clientCloseNotice(), said) << c.what;
  }
  // A host of this application, sent a command past its limit without the senders' check.
  RemotePair pair;
  ASSERT_TRUE(pair.pair());
  // maxFrameBytes characters of command, which the message envelope takes past the limit, so the
  // host closes the link; the wait is up to 20 s.
  pair.controller->clientSendCommand(QString(int(RemoteLimits::maxFrameBytes), QLatin1Char('c')));
  ASSERT_TRUE(waitUntil([&] { return !pair.controller->clientConnected(); }, 20000));
  EXPECT_EQ(pair.controller->clientCloseNotice(), said);
}
