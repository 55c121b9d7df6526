// Every action a paired peer can send, through the real dispatch of both roles. The host's service
// has a controller link that said who it is, a prompter opened as host with its real command
// handling, and the real writing of a document sent to it; the controller's service has no link, no
// file it sent and no prompter (its reading of commands is in fuzz_commands). Whatever arrives:
// nothing throws out of the dispatch, the paired link stays paired, a link of another instance is
// refused, each document request gets its answer, no file is written outside the remote
// cache folder, the controller writes none at all, and the prompter's scroll state stays in range.
#include <QDir>
#include <QDirIterator>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cmath>
#include "core/async.h"
#include "core/fake_prompts.h"
#include "core/frame_ticker.h"
#include "core/service_registry.h"
#include "core/utils/file_helper.h"
#include "fuzz_support.h"
#include "globals/controllers/app_logger.h"
#include "globals/controllers/app_profile.h"
#include "globals/controllers/global_controller.h"
#include "globals/models/properties.h"
#include "globals/models/remote_commands.h"
#include "globals/models/universal_document.h"
#include "globals/models/voice_scroll.h"
#include "modules/prompter/prompter_controller.h"
#include "services/remote_manager/remote_connection.h"
#include "services/remote_manager/remote_manager_service.h"
#include "translations/app_translations.h"

namespace {
const QString peer = QStringLiteral("127.0.0.1");
const char* const hostActions[] = {RemoteActions::clientInfoResponse, RemoteActions::documentRequest,
                                   RemoteActions::remoteSendDocumentRequest, RemoteActions::prompterCommand,
                                   "Action_Unknown"};
const char* const controllerActions[] = {RemoteActions::clientInfoRequest, RemoteActions::clientShouldDisconnect,
                                         RemoteActions::documentResponse, RemoteActions::remoteSendDocumentResponse,
                                         RemoteActions::serverSaveRemoteDocumentRequest, RemoteActions::prompterCommand,
                                         RemoteActions::clientInfoAccepted};

// A link without a socket: what the host sends it is kept, a close only marks it.
class Link : public RemoteConnection {
 public:
  Link(RemoteManagerService* service, QString id) : RemoteConnection(service, std::move(id)) { registerConnection(); }
  ~Link() override { unregisterConnection(); }
  QString peerAddress() const override { return peer; }
  void send(const QString& text) override { sent.append(text); }
  void dispose() override {}
  void close(int, const QString&) override { closed = true; }
  bool received(const char* action) const {
    for (const QString& frame : sent)
      if (frame.contains(QLatin1String(action))) return true;
    return false;
  }
  QStringList sent;
  bool closed = false;
};

QString frameOf(const char* action, const std::string& payload) {
  return QStringLiteral("{\"action\":\"") + QLatin1String(action) + QStringLiteral("\",\"payload\":") +
         QString::fromUtf8(payload.data(), qsizetype(payload.size())) + QLatin1Char('}');
}

QString documentText() {
  auto doc = UniversalDocument::empty(Properties::defaults());
  Json ops = Json::array();
  for (int i = 0; i < 12; ++i) ops.push_back(Json{{"insert", "Line " + std::to_string(i) + " of the script.\n"}});
  doc->addScript(dumpJson(ops), QStringLiteral("One"));
  doc->addScript(dumpJson(Json::array({Json{{"insert", "two\nlines\n"}}})), QStringLiteral("Two"));
  doc->activeScriptIndex = 0;
  return QString::fromUtf8(doc->toText());
}

struct World {
  QTemporaryDir home;
  QString cacheFolder;
  std::unique_ptr<RemoteManagerService> host, controller;
  std::unique_ptr<Link> paired;
  QString document = documentText();
  int openedDocuments = 0;

  World() {
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CACHE_HOME", (home.path() + QStringLiteral("/cache")).toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
    QStandardPaths::setTestModeEnabled(true);
    AppTranslations::setCurrentLocale(QLocale(QStringLiteral("en_US")));
    GlobalController::setAppProfile(std::make_unique<AppProfile>());
    ServiceRegistry::instance().put(std::make_unique<GlobalController>());
    if (qEnvironmentVariableIsSet("KESTRIVANE_FUZZ_LOG"))
      GlobalController::setAppLogger(std::make_unique<AppLogger>(LoggerFilter{}, LoggerPrinter{}, GlobalController::loggerOutput()));
    cacheFolder = QDir::cleanPath(FileHelper::getCacheRemoteDirectory());

    RemoteTimings timings;
    timings.answerDelayMs = 0;
    timings.shouldDisconnectMs = 0;
    timings.refusedCloseMs = 0;
    for (auto* service : {&host, &controller}) {
      *service = std::make_unique<RemoteManagerService>(GlobalController::appLogger());
      (*service)->setAddressProvider([] { return peer; });
      (*service)->setTimings(timings);
    }
    host->_setServerActive(true);
    paired = std::make_unique<Link>(host.get(), QStringLiteral("paired"));
    host->_onServerIncomingMessage(paired.get(), frameOf(RemoteActions::clientInfoResponse,
                                                         R"({"clientId":"127.0.0.1","instanceId":"fuzz-controller"})"));
    if (!host->isAccepted(paired.get())) std::abort();

    RemoteManagerService::Hooks hooks;
    hooks.hostDocument = [this] { return std::optional<std::pair<QString, int>>({document, 0}); };
    hooks.openDocumentFromRemote = [this](Json payload, QObject*) -> QCoro::Task<std::optional<QString>> {
      const std::optional<QString> written = co_await FileHelper::writeFileFromPayloadToCache(std::move(payload));
      if (written) {
        ++openedDocuments;
        FUZZ_CHECK(QDir::cleanPath(*written).startsWith(cacheFolder + QLatin1Char('/')));
      }
      co_return written ? std::nullopt : std::optional<QString>(QStringLiteral("not written"));
    };
    hooks.setupPrompter = [](const ClientRequestSetupCommand& setup) {
      FUZZ_CHECK(enumTryFromName<FullScreenMode>(setup.fullScreenMode).has_value());
      FUZZ_CHECK(setup.editorCursorOffset >= -1);
    };
    RemoteManagerService::setHooks(hooks);
    const QStringList present = newFiles();
    startFiles = QSet<QString>(present.begin(), present.end());
  }

  // The files below the private home that were not there at the start, once the remote cache
  // folder is cleared.
  QStringList newFiles() {
    QDir(cacheFolder).removeRecursively();
    QStringList files;
    QDirIterator it(home.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
      if (const QString file = it.next(); !startFiles.contains(file)) files.append(file);
    return files;
  }
  QSet<QString> startFiles;
};

World& world() {
  static World* w = new World;
  return *w;
}

// The answers wait for a zero-length timer or a file written on a worker: a few turns of the loop.
void pumpUntil(const std::function<bool()>& done) {
  for (int turn = 0; turn < 400 && !done(); ++turn) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// A prompter opened on the host for the paired controller, as far as its first frames.
struct HostPrompter {
  std::unique_ptr<PrompterController> controller;
  QPointer<ManualFrameTicker> ticker;

  explicit HostPrompter(RemoteManagerService* service, const QString& document) {
    controller = std::make_unique<PrompterController>(
        PrompterController::routeArguments(0, FullScreenMode::no, true, document, VoiceScroll().toJsonText()));
    controller->setRemoteManagerService(service);
    controller->setTickerFactory([this](QObject* parent) { return ticker = new ManualFrameTicker(parent); });
    controller->setLeaveRouteHandler([] {});
    controller->onInit();
    controller->onViewResized({800, 600});
    controller->attachScrollView([](double) {}, 600);
    controller->onReady();
  }
  ~HostPrompter() {
    if (!controller->isClosing()) spawn(controller->onClose());
  }
  void frames(int count) {
    for (int i = 0; i < count && ticker; ++i) {
      ticker->advance();
      QCoreApplication::processEvents();
    }
  }
};
}  // namespace

int fuzzOne(const uint8_t* data, size_t size) {
  World& w = world();
  FakePrompts prompts;
  Prompts::setInstance(&prompts);
  // The first byte picks the side and the action, the rest is the payload.
  if (size == 0) return 0;
  const uint8_t choice = data[0];
  const bool atHost = choice < 128;
  const std::string payload = FuzzSupport::text(data + 1, size - 1);

  if (atHost) {
    const char* action = hostActions[choice % std::size(hostActions)];
    const QString frame = frameOf(action, payload);
    if (action == RemoteActions::clientInfoResponse) {
      // A second link says who it is: refused whatever it says, the paired controller's instance
      // included, and never unpairs the first.
      Link link(w.host.get(), QStringLiteral("second"));
      w.host->_onServerIncomingMessage(&link, frame);
      QCoreApplication::processEvents();
      if (link.hasClientInfo()) FUZZ_CHECK(link.isRefused());
      FUZZ_CHECK(!w.host->isAccepted(&link));
    } else if (action == RemoteActions::prompterCommand) {
      // The run as the controller starts it: the host's prompter opens and hears that its
      // controller is ready.
      HostPrompter prompter(w.host.get(), w.document);
      w.host->_onServerIncomingMessage(
          w.paired.get(), frameOf(RemoteActions::prompterCommand,
                                  R"({"data":"{\"type\":\"clientEvent\",\"clientEvent\":\"prompterReady\"}"})"));
      prompter.frames(2);
      w.host->_onServerIncomingMessage(w.paired.get(), frame);
      prompter.frames(4);
      if (prompter.controller->isScriptStateReady()) {
        const ScriptState& state = prompter.controller->scriptState();
        FUZZ_CHECK(std::isfinite(state.pos));
        FUZZ_CHECK(state.speedIndex >= 0 && state.speedIndex <= RemoteFrames::maxSpeedIndex);
      }
    } else {
      w.paired->sent.clear();
      w.host->_onServerIncomingMessage(w.paired.get(), frame);
      // A request in an envelope that reads is answered, whatever its payload holds.
      const char* answer = action == RemoteActions::documentRequest             ? RemoteActions::documentResponse
                           : action == RemoteActions::remoteSendDocumentRequest ? RemoteActions::remoteSendDocumentResponse
                                                                                : nullptr;
      bool reads = true;
      try {
        (void)RemoteMessage::fromJson(frame);
      } catch (const std::invalid_argument&) {
        reads = false;
      }
      if (answer && reads) {
        pumpUntil([&] { return w.paired->received(answer); });
        FUZZ_CHECK(w.paired->received(answer));
      }
      QCoreApplication::processEvents();
    }
    FUZZ_CHECK(w.host->isAccepted(w.paired.get()));
    FUZZ_CHECK(!w.paired->closed);
  } else {
    const char* action = controllerActions[choice % std::size(controllerActions)];
    w.controller->_onClientIncomingMessage(frameOf(action, payload));
    for (int turn = 0; turn < 4; ++turn) QCoreApplication::processEvents();
  }
  w.paired->sent.clear();
  const QStringList stray = w.newFiles();
  for (const QString& file : stray) std::fprintf(stderr, "written: %s\n", file.toUtf8().constData());
  FUZZ_CHECK(stray.isEmpty());
  Prompts::setInstance(nullptr);
  return 0;
}

KESTRIVANE_FUZZ_MAIN()
