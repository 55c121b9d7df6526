#include <gtest/gtest.h>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QWebSocketServer>
#include "core/fake_prompts.h"
#include "globals/models/properties.h"
#include "globals/models/universal_document.h"
#include "support/remote_pair.h"
#include "support/test_support.h"
#include "translations/app_translations.h"

using TestSupport::RawPeer;
using TestSupport::RemotePair;
using TestSupport::waitUntil;

namespace {
const QRegularExpression hostIdPattern(QStringLiteral(R"(^127\.0\.0\.1:(\d+)/[2-9A-HJ-NP-Z]{6}$)"));

int portOf(const QString& hostId) { return hostIdPattern.match(hostId).captured(1).toInt(); }

// Another program holding a port of the range.
std::unique_ptr<QTcpServer> occupy(quint16 port) {
  auto server = std::make_unique<QTcpServer>();
  EXPECT_TRUE(server->listen(QHostAddress::LocalHost, port)) << port;
  return server;
}

QString commandData(const char* type) { return QStringLiteral(R"({"type":"%1"})").arg(QLatin1String(type)); }

class RemoteManagerServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AppTranslations::setCurrentLocale(QLocale(QStringLiteral("en_US")));
    Prompts::setInstance(&prompts);
  }
  void TearDown() override {
    RemoteManagerService::setHooks({});
    Prompts::setInstance(nullptr);
    AppTranslations::setCurrentLocale(QLocale(QStringLiteral("en_US")));
  }
  bool snackbarShows(const QString& text) const {
    for (const SnackbarRequest& s : prompts.snackbars())
      if (s.message == text) return true;
    return false;
  }
  FakePrompts prompts;
};
}  // namespace

TEST_F(RemoteManagerServiceTest, PortsHeldByOtherProgramsAreSkippedAndEachActivationStartsAt9060) {
  auto first = occupy(9060);
  auto second = occupy(9061);
  RemotePair pair;
  pair.host->setTimings(RemoteTimings{});  // the real waits: 1.2 s for each port that fails
  QElapsedTimer timer;
  timer.start();
  ASSERT_TRUE(pair.activate());
  EXPECT_GE(timer.elapsed(), 3200);  // two failed ports and the start, timers being coarse
  EXPECT_EQ(portOf(pair.hostId), 9062) << pair.hostId.toStdString();
  EXPECT_TRUE(pair.host->serverActive());
  EXPECT_EQ(pair.host->serverHostId(), pair.hostId);

  const auto again = QCoro::waitFor(pair.host->activateServer(QStringLiteral("127.0.0.1")));
  ASSERT_TRUE(again.second);
  EXPECT_EQ(again.second->displayText(), QStringLiteral("Exception: Host is already activated"));
  EXPECT_EQ(pair.host->serverHostId(), pair.hostId);

  EXPECT_FALSE(pair.host->deactivateServer());
  EXPECT_FALSE(pair.host->serverActive());
  EXPECT_TRUE(pair.host->serverHostId().isEmpty());
  EXPECT_EQ(pair.host->deactivateServer()->message, QStringLiteral("Host is already deactivated"));
  first.reset();
  second.reset();
  pair.host->setTimings(TestSupport::quickRemoteTimings());
  const QString previous = pair.hostId;
  ASSERT_TRUE(pair.activate());
  EXPECT_EQ(portOf(pair.hostId), 9060);
  EXPECT_NE(pair.hostId.section(QLatin1Char('/'), 1), previous.section(QLatin1Char('/'), 1));  // a new code
}

TEST_F(RemoteManagerServiceTest, WithAllElevenPortsHeldActivationAnswersThePortsOwnError) {
  std::vector<std::unique_ptr<QTcpServer>> held;
  for (quint16 port = 9060; port <= 9070; ++port) held.push_back(occupy(port));
  QTcpServer probe;
  ASSERT_FALSE(probe.listen(QHostAddress::LocalHost, 9070));
  RemotePair pair;
  ASSERT_FALSE(pair.activate());
  const auto [id, error] = QCoro::waitFor(pair.host->activateServer(QStringLiteral("127.0.0.1")));
  EXPECT_TRUE(id.isEmpty());
  ASSERT_TRUE(error);
  EXPECT_EQ(error->displayText(), probe.errorString());  // the system's own words, no "Exception: "
  EXPECT_FALSE(pair.host->serverActive());
}

TEST_F(RemoteManagerServiceTest, APairedControllerIsAcceptedAndCommandsAndTicksPassBothWays) {
  RemotePair pair;
  ASSERT_TRUE(pair.activate());
  EXPECT_EQ(pair.host->getServerConnectionsDisplayId(), QStringLiteral("(None)"));
  ASSERT_TRUE(pair.connect());
  EXPECT_TRUE(pair.controller->clientConnected());
  EXPECT_EQ(pair.host->getServerConnectionsDisplayId(), QStringLiteral("127.0.0.1"));
  RemoteConnection* link = pair.host->serverConnections().first();
  EXPECT_EQ(link->instanceId(), pair.controller->instanceId());
  EXPECT_EQ(link->profileMode(), QStringLiteral("main"));

  QStringList atHost, atController;
  std::vector<RemoteTickValues> ticks;
  pair.host->serverPrompterCommandListener = [&atHost](const QString& data) { atHost.append(data); };
  pair.controller->clientAddPrompterCommandListener([&atController](const QString& d) { atController.append(d); },
                                                    [&ticks](const RemoteTickValues& v) { ticks.push_back(v); });
  const QString key = QStringLiteral(R"({"type":"keyboardInput","logicalKeyId":32,"control":false,"shift":false,"alt":false})");
  pair.controller->clientSendCommand(key);
  pair.host->serverSendCommand(commandData("serverEvent"));
  pair.host->serverSendTickValues(false, 4, true, 12.5);
  ASSERT_TRUE(waitUntil([&] { return !atHost.isEmpty() && !atController.isEmpty() && !ticks.empty(); }));
  EXPECT_EQ(atHost, QStringList{key});
  EXPECT_EQ(atController, QStringList{commandData("serverEvent")});
  EXPECT_EQ(ticks.front(), (RemoteTickValues{false, 4, true, 12.5}));

  // Never both modes, and nothing typed is no Host ID.
  EXPECT_EQ(QCoro::waitFor(pair.controller->activateServer(QStringLiteral("127.0.0.1"))).second->message,
            QStringLiteral("Cannot simultaneously Activate Host and also Connect Controller"));
  EXPECT_EQ(QCoro::waitFor(pair.host->connectClient(pair.hostId))->message,
            QStringLiteral("Cannot simultaneously Activate Host and also Connect Controller"));
  EXPECT_EQ(QCoro::waitFor(TestSupport::loopbackService()->connectClient(QStringLiteral("  ")))->displayText(),
            QStringLiteral("Exception: Enter the Host ID first"));

  // Deactivation asks the controller to leave; it does so without an error.
  EXPECT_FALSE(pair.host->deactivateServer());
  EXPECT_TRUE(waitUntil([&] { return !pair.controller->clientConnected() && pair.host->serverConnections().isEmpty(); }));
  EXPECT_EQ(pair.controller->disconnectClient()->message, QStringLiteral("Client is already disconnected"));
}

TEST_F(RemoteManagerServiceTest, LinksWithoutThisActivationsCodeAreClosedWith1008AndDriveNothing) {
  RemotePair pair;
  ASSERT_TRUE(pair.activate());
  bool drove = false;
  pair.host->serverPrompterCommandListener = [&drove](const QString&) { drove = true; };
  const QString authority = pair.hostId.section(QLatin1Char('/'), 0, 0);
  const QString code = pair.hostId.section(QLatin1Char('/'), 1);
  const QString wrong = code.startsWith(QLatin1Char('A')) ? QStringLiteral("BBBBBB") : QStringLiteral("AAAAAA");
  for (const QString& path : {authority + QLatin1Char('/') + wrong, authority + QLatin1Char('/'),
                              authority + QLatin1Char('/') + code.toLower(), authority + QLatin1Char('/') + code + code}) {
    RawPeer peer;
    peer.open(path);
    ASSERT_TRUE(waitUntil([&] { return peer.closed; })) << path.toStdString();
    EXPECT_EQ(peer.closeCode, 1008);
    EXPECT_TRUE(peer.frames.isEmpty());  // nothing was sent to it
    EXPECT_TRUE(pair.host->serverConnections().isEmpty());
  }
  const RemoteResult refused = QCoro::waitFor(pair.controller->connectClient(authority + QLatin1Char('/') + wrong));
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->message, QStringLiteral("The Host refused the connection: check the code at the end of the Host ID"));
  EXPECT_FALSE(pair.controller->clientConnected());
  EXPECT_FALSE(drove);

  // Five failures from one address within a minute: even the right code is refused for a while.
  const RemoteResult locked = QCoro::waitFor(pair.controller->connectClient(pair.hostId));
  ASSERT_TRUE(locked);
  EXPECT_EQ(locked->message, refused->message);
  EXPECT_TRUE(pair.host->serverConnections().isEmpty());
  EXPECT_FALSE(pair.controller->clientConnected());
}

TEST_F(RemoteManagerServiceTest, ASecondControllerIsAskedToLeaveInTheHostsLanguageAndThenClosed) {
  RemotePair pair;
  ASSERT_TRUE(pair.pair());
  AppTranslations::setCurrentLocale(QLocale(QStringLiteral("fr_FR")));  // the host's language
  const QString reason = tr_(QStringLiteral("remoteErrorHostAlreadyControlled"));
  ASSERT_NE(reason, QStringLiteral("Host is already controlled by other Device"));
  auto second = TestSupport::loopbackService();
  QElapsedTimer timer;
  timer.start();
  ASSERT_FALSE(QCoro::waitFor(second->connectClient(pair.hostId)));
  EXPECT_TRUE(second->clientConnected());
  ASSERT_TRUE(waitUntil([&] { return !second->clientConnected(); }, 6000));
  EXPECT_GE(timer.elapsed(), 2800);
  EXPECT_TRUE(snackbarShows(reason)) << reason.toStdString();
  EXPECT_TRUE(waitUntil([&] { return pair.host->serverConnections().size() == 1; }));
  EXPECT_TRUE(pair.host->isAccepted(pair.host->serverConnections().first()));
  EXPECT_TRUE(pair.controller->clientConnected());

  // A peer that does not leave on the request is closed by the host.
  RawPeer stubborn;
  ASSERT_TRUE(stubborn.open(pair.hostId));
  stubborn.sayWhoIAm(QStringLiteral("127.0.0.1"));
  ASSERT_TRUE(waitUntil([&] { return stubborn.closed; }, 6000));
  EXPECT_TRUE(stubborn.received(QString::fromLatin1(RemoteActions::clientShouldDisconnect)));
  EXPECT_EQ(stubborn.closeCode, 1008);
}

TEST_F(RemoteManagerServiceTest, APeerThatMisstatesItsAddressOrNeverSaysWhoItIsIsClosed) {
  RemotePair pair;
  RemoteTimings timings = TestSupport::quickRemoteTimings();
  timings.clientInfoTimeoutMs = 300;
  pair.host->setTimings(timings);
  ASSERT_TRUE(pair.activate());
  RawPeer liar;
  ASSERT_TRUE(liar.open(pair.hostId));
  liar.sayWhoIAm(QStringLiteral("192.168.1.20"));
  ASSERT_TRUE(waitUntil([&] { return liar.closed; }));
  EXPECT_EQ(liar.closeCode, 1008);

  RawPeer silent;
  ASSERT_TRUE(silent.open(pair.hostId));
  ASSERT_TRUE(waitUntil([&] { return silent.closed; }));
  EXPECT_EQ(silent.closeCode, 1008);
  EXPECT_TRUE(waitUntil([&] { return pair.host->serverConnections().isEmpty(); }));
}

TEST_F(RemoteManagerServiceTest, MalformedFramesAreDroppedWithTheLinkKeptAndOversizedOnesCloseIt) {
  RemotePair pair;
  ASSERT_TRUE(pair.activate());
  QStringList atHost;
  pair.host->serverPrompterCommandListener = [&atHost](const QString& data) {
    atHost.append(data);
    if (data.contains(QLatin1String("boom"))) throw std::invalid_argument("Unexpected type: boom");
  };
  RawPeer peer;
  ASSERT_TRUE(peer.open(pair.hostId));
  peer.sayWhoIAm(QStringLiteral("127.0.0.1"));
  ASSERT_TRUE(waitUntil([&] { return pair.host->hasAcceptedConnections(); }));
  for (const char* bad : {"{", "[]", R"({"action":"Action_PrompterCommand","payload":{"data":5}})",
                          R"({"action":"Action_PrompterCommand","payload":{"data":"not json"}})",
                          R"({"action":"Action_PrompterCommand","payload":{"data":"{\"type\":\"clientRequestSetup\"}"}})",
                          R"({"action":"Action_PrompterCommand","payload":{"data":"{\"type\":\"boom\"}"}})",
                          R"({"action":"Action_Unknown","payload":{}})"})
    peer.socket.sendTextMessage(QString::fromUtf8(bad));
  peer.socket.sendTextMessage(QStringLiteral(R"({"action":"Action_PrompterCommand","payload":{"data":"{\"type\":\"clientEvent\"}"}})"));
  ASSERT_TRUE(waitUntil([&] { return atHost.size() == 2; }));
  EXPECT_EQ(atHost.last(), QStringLiteral(R"({"type":"clientEvent"})"));
  EXPECT_FALSE(peer.closed);

  peer.socket.sendTextMessage(QString(int(RemoteLimits::maxFrameBytes) + 16, QLatin1Char('x')));
  ASSERT_TRUE(waitUntil([&] { return peer.closed; }, 10000));
  EXPECT_EQ(peer.closeCode, 1009);  // too much data
}

TEST_F(RemoteManagerServiceTest, ConnectReportsAnAbsentSilentOrStartingHostAsAnError) {
  auto controller = TestSupport::loopbackService();
  const RemoteResult absent = QCoro::waitFor(controller->connectClient(QStringLiteral("127.0.0.1:9069/ABCDEF")));
  ASSERT_TRUE(absent);
  EXPECT_EQ(absent->message, QStringLiteral("Connection refused"));
  EXPECT_FALSE(controller->clientConnected());

  QTcpServer silent;  // takes the connection and never answers the handshake
  ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
  const RemoteResult slow = QCoro::waitFor(
      controller->connectClient(QStringLiteral("127.0.0.1:%1/ABCDEF").arg(silent.serverPort())));
  ASSERT_TRUE(slow);
  EXPECT_EQ(slow->message, QStringLiteral("The Host did not answer: check the Host ID and that both devices are on the same network"));
  EXPECT_FALSE(controller->clientConnected());

  // A host reached before it is active says so and the link closes with the private code.
  int closeCode = -1;
  QWebSocketServer starting(QStringLiteral("starting"), QWebSocketServer::NonSecureMode);
  ASSERT_TRUE(starting.listen(QHostAddress::LocalHost, 0));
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
  EXPECT_EQ(closeCode, RemoteCloseCodes::serverNotActive);
}

TEST_F(RemoteManagerServiceTest, DocumentsTravelAndTheSaveBackWritesOnlyOverAPathThatWasSent) {
  std::optional<std::pair<QString, int>> hostDocument = std::pair<QString, int>{QStringLiteral("{\"scripts\":[]}"), 7};
  Json opened;
  RemoteManagerService::Hooks hooks;
  hooks.hostDocument = [&hostDocument] { return hostDocument; };
  hooks.openDocumentFromRemote = [&opened](Json payload, QObject*) -> QCoro::Task<std::optional<QString>> {
    opened = payload;
    co_return std::nullopt;
  };
  RemoteManagerService::setHooks(hooks);
  RemotePair pair;
  ASSERT_TRUE(pair.pair());

  std::vector<std::pair<std::optional<QString>, std::optional<int>>> answers;
  pair.controller->documentListener = [&answers](std::optional<QString> d, std::optional<int> o) { answers.push_back({d, o}); };
  pair.controller->clientSendDocumentRequest();
  ASSERT_TRUE(waitUntil([&] { return answers.size() == 1; }));
  EXPECT_EQ(answers[0].first, QStringLiteral("{\"scripts\":[]}"));
  EXPECT_EQ(answers[0].second, 7);
  hostDocument.reset();
  pair.controller->clientSendDocumentRequest();
  ASSERT_TRUE(waitUntil([&] { return answers.size() == 2; }));
  EXPECT_EQ(answers[1].first, std::nullopt);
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
  payload["bytes"] = QByteArray("before").toBase64().toStdString();
  pair.controller->clientRemoteSendDocumentRequest(payload);
  ASSERT_TRUE(waitUntil([&] { return sendAnswers.size() == 1; }));
  EXPECT_EQ(sendAnswers[0], std::nullopt);
  EXPECT_EQ(opened, payload);
  EXPECT_TRUE(pair.controller->sentDocumentPaths().contains(sent));

  // A file name that could climb out of the cache folder is refused before the editor sees it.
  Json climbing = payload;
  climbing["name"] = "../evil.kvnd";
  opened = Json();
  pair.controller->clientRemoteSendDocumentRequest(climbing);
  ASSERT_TRUE(waitUntil([&] { return sendAnswers.size() == 2; }));
  EXPECT_EQ(sendAnswers[1], QStringLiteral("Failed to open Document on Host"));
  EXPECT_TRUE(opened.is_null());

  auto saveBack = [&](const QString& path, const QByteArray& bytes) {
    Json back = Json::object();
    back["path"] = toStd(path);
    back["name"] = toStd(path.section(QLatin1Char('/'), -1));
    back["bytes"] = bytes.toBase64().toStdString();
    pair.host->serverSaveRemoteRemoteDocumentRequest(back);
  };
  const QByteArray after = UniversalDocument::empty(Properties::defaults())->toText();
  saveBack(other, after);
  saveBack(sent, after);
  ASSERT_TRUE(waitUntil([&] { return TestSupport::readFile(sent) == after; }));
  EXPECT_EQ(TestSupport::readFile(other), "untouched");
  EXPECT_TRUE(snackbarShows(QStringLiteral("Saved Document from Host has been receved")));
}
