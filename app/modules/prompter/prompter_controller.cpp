/*
 * Drives one prompter run from opening to tear-down. binding() creates and registers the
 * controller when the route opens and runs onInit(). onInit() validates the route arguments, picks
 * the stand-alone, controller or host role and registers inputs. On the next turn, onReady()
 * starts the frame ticker, configures the run, and starts media keys and voice scroll where the
 * role needs them. configure() works through the configure states: a stand-alone run lays out its
 * script and starts after a delay, while a paired run hands off to its remote interface. Failures
 * and lost links record an error text and close the run; onClose() tears down once, guarded by
 * _closing, and shows any error afterwards.
 */
#include "modules/prompter/prompter_controller.h"

#include <QGuiApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <cmath>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <limits>
#include "core/async.h"
#include "core/frame_ticker.h"
#include "core/service_registry.h"
#include "core/utils/misc_helper.h"
#include "core/utils/platform_helper.h"
#include "core/utils/wake_lock.h"
#include "core/window_manager.h"
#include "globals/controllers/app_logger.h"
#include "globals/controllers/global_controller.h"
#include "globals/models/properties.h"
#include "globals/models/universal_document.h"
#include "globals/models/universal_script.h"
#include "modules/prompter/controller_prompter_interface.h"
#include "modules/prompter/host_prompter_interface.h"
#include "modules/prompter/script_layout.h"
#include "translations/app_translations.h"
#include "services/media_event_service.h"
#include "services/remote_manager/remote_manager_service.h"
#include "services/speech_recognizer_service.h"

namespace {
// Does nothing while no application logger is available.
void logDebug(const QString& text) {
  if (AppLogger* logger = GlobalController::appLogger()) logger->d(text);
}

// A route argument that must be text when present.
QString textArgument(const QVariantMap& args, const char* key) {
  // A missing key and a non-text value both throw, and onInit turns that into a failed start. An
  // empty text passes.
  const QVariant value = args.value(QString::fromLatin1(key));
  if (!value.isValid()) throw std::invalid_argument(std::string("missing argument \"") + key + "\"");
  if (value.typeId() != QMetaType::QString) throw std::invalid_argument(std::string("argument \"") + key + "\" is not a text");
  return value.toString();
}
}  // namespace

// Packs the values under the keys that _readArguments reads back. The full-screen mode travels as
// its enum name.
QVariantMap PrompterController::routeArguments(int editorCursorOffset, FullScreenMode fullScreenMode, bool hostMode,
                                               const QString& universalDocumentJson, const QString& voiceScrollJson) {
  QVariantMap map;
  map.insert(QString::fromLatin1(Arguments::editorCursorOffset), editorCursorOffset);
  map.insert(QString::fromLatin1(Arguments::fullScreenMode), enumName(fullScreenMode));
  map.insert(QString::fromLatin1(Arguments::hostMode), hostMode);
  map.insert(QString::fromLatin1(Arguments::universalDocument), universalDocumentJson);
  map.insert(QString::fromLatin1(Arguments::voiceScroll), voiceScrollJson);
  return map;
}

void PrompterController::navigate(int editorCursorOffset, FullScreenMode fullScreenMode, bool hostMode,
                                  const QString& universalDocumentJson, const QString& voiceScrollJson) {
  Navigator* navigator = Navigator::instance();
  if (!navigator) return;
  const QVariantMap args = routeArguments(editorCursorOffset, fullScreenMode, hostMode, universalDocumentJson, voiceScrollJson);
  // The push waits navigateDelayMs and is bound to the navigator, so it is dropped if the
  // navigator is destroyed first.
  QTimer::singleShot(navigateDelayMs, navigator, [navigator, args] { navigator->push(QString::fromLatin1(routeName), args); });
}

RouteBinding PrompterController::binding(TickerFactory tickerFactory) {
  RouteBinding b;
  // The controller is in the registry before onInit runs. onReady is deferred to the next
  // event-loop turn, after bind has returned.
  b.bind = [tickerFactory] {
    const QVariantMap args = Navigator::instance() ? Navigator::instance()->arguments() : QVariantMap();
    auto* controller = new PrompterController(args);
    if (tickerFactory) controller->setTickerFactory(tickerFactory);
    ServiceRegistry::instance().putUnowned<PrompterController>(controller);
    controller->onInit();
    QTimer::singleShot(0, controller, [controller] { controller->onReady(); });
  };
  // The registry entry is removed first, so later lookups no longer find the controller. The
  // object is deleted only after onClose() completes, and the QPointer skips the deletion if it
  // was destroyed while onClose() was suspended.
  b.unbind = [] {
    PrompterController* controller = ServiceRegistry::instance().tryFind<PrompterController>();
    ServiceRegistry::instance().remove<PrompterController>();
    if (!controller) return;
    // A plain pointer argument: GCC 12 destroys temporary class arguments of a coroutine twice.
    spawn([](PrompterController* raw) -> QCoro::Task<> {
      QPointer<PrompterController> c(raw);
      co_await c->onClose();
      if (c) c->deleteLater();
    }(controller));
  };
  return b;
}

PrompterController::PrompterController(QVariantMap arguments, QObject* parent)
    : QObject(parent), _arguments(std::move(arguments)), _wakeLock(std::make_unique<WakeLock>()) {
  // Recorded so that on mobile only a real flip between landscape and portrait triggers a
  // relayout.
  _lastLandscape = PlatformHelper::isLandscape();
}

PrompterController::~PrompterController() {
  // Whatever way the controller goes, the screen may sleep again.
  _wakeLock->disable();
#ifdef __GLIBC__
  // A run frees its document, its layouts and what travelled at once, in many small blocks that
  // glibc keeps for the process unless asked: handed back once the page has gone too.
  if (QCoreApplication* app = QCoreApplication::instance()) QTimer::singleShot(0, app, [] { malloc_trim(0); });
#endif
}

void PrompterController::setRemoteManagerService(RemoteManagerService* service) { _remoteManagerService = service; }

// Null when no global controller is registered, and each settings reader below falls back for that
// case.
AppSettings* PrompterController::_appSettings() const {
  GlobalController* global = ServiceRegistry::instance().tryFind<GlobalController>();
  return global ? &global->appSettings : nullptr;
}

// The ticker and the action assignments are set up before the arguments are read. A bad argument
// resets the document and schedules a close. Actions and inputs are registered only if the run is
// not already closing after the role is chosen.
void PrompterController::onInit() {
  _wakeLock->enable();
  if (!_remoteManagerService) _remoteManagerService = ServiceRegistry::instance().tryFind<RemoteManagerService>();
  _speechRecognizerService = ServiceRegistry::instance().tryFind<SpeechRecognizerService>();
  // An injected ticker factory wins. If it returns null, a ticker driven by the main window's
  // display frames is used, with a null window handle when there is no window.
  _ticker = _tickerFactory ? _tickerFactory(this) : nullptr;
  if (!_ticker) {
    QWidget* window = WindowManager::instance().window();
    _ticker = new DisplayFrameTicker(window ? window->windowHandle() : nullptr, this);
  }
  connect(_ticker, &FrameTicker::ticked, this, [this] { _onTick(); });
  const AppSettings* settings = _appSettings();
  // Uses the default assignments when no global settings exist.
  _actionAssignments = settings ? settings->actionAssignments : AppSettings::defaultActionAssignments();
  try {
    _readArguments();
  } catch (const std::exception& e) {
    _document.reset();
    _failAndClose(QStringLiteral("Unable to start the Prompter: ") + QString::fromUtf8(e.what()));
    return;
  }
  _chooseRole();
  if (_closing) return;
  _buildPrompterActions();
  _registerInputs(true);
}

// Every invalid argument throws std::invalid_argument, which onInit catches.
void PrompterController::_readArguments() {
  const QString documentText = textArgument(_arguments, Arguments::universalDocument);
  const QString voiceText = textArgument(_arguments, Arguments::voiceScroll);
  _document = UniversalDocument::fromText(documentText);
  // A document needs at least one script. A missing active index defaults to 0, and an
  // out-of-range one is rejected.
  if (_document->scripts.empty()) throw std::invalid_argument("the document has no script");
  if (!_document->activeScriptIndex) _document->activeScriptIndex = 0;
  const int active = *_document->activeScriptIndex;
  if (active < 0 || active >= int(_document->scripts.size())) throw std::invalid_argument("bad active script index");
  // Document properties without a parent inherit from the application settings' properties, when
  // those exist.
  if (_document->properties && !_document->properties->parent)
    if (const AppSettings* settings = _appSettings()) _document->properties->parent = settings->properties;
  try {
    // A peer's settings too: strictly decoded, then held to what the settings screen can set.
    _voiceScroll = VoiceScroll::fromJson(UniversalDocument::parseText(toStd(voiceText))).clamped();
  } catch (const std::exception& e) {
    // Rethrown so that the message names the voice-scroll argument.
    throw std::invalid_argument(std::string("voice scroll: ") + e.what());
  }

  const QVariant offset = _arguments.value(QString::fromLatin1(Arguments::editorCursorOffset));
  // Without an offset the cursor offset is 0. Values from -1 up to int's maximum are taken.
  // Anything below -1 or above that maximum, a non-numeric value, or a value given as text throws:
  // 42 is accepted, while "42" is rejected even though it converts.
  _editorCursorOffset = 0;
  if (offset.isValid()) {
    bool ok = false;
    const qlonglong value = offset.toLongLong(&ok);
    if (!ok || offset.typeId() == QMetaType::QString || value < -1 || value > std::numeric_limits<int>::max())
      throw std::invalid_argument("bad editor cursor offset");
    _editorCursorOffset = int(value);
  }
  const QVariant mode = _arguments.value(QString::fromLatin1(Arguments::fullScreenMode));
  // Any mode that is not given as text falls back to FullScreenMode::no.
  _fullScreenMode = mode.typeId() == QMetaType::QString ? enumFromName<FullScreenMode>(mode.toString()) : FullScreenMode::no;
  const QVariant host = _arguments.value(QString::fromLatin1(Arguments::hostMode));
  // A missing hostMode means no host request. A present value that is not a bool throws instead of
  // being converted.
  if (host.isValid() && host.typeId() != QMetaType::Bool) throw std::invalid_argument("argument \"hostMode\" is not a bool");
  if (host.toBool()) _prompterMode = PrompterModes::host;
  _voiceLines.setTintColor(_voiceScroll.unrecognizedLineBackgroundColor, _voiceScroll.unrecognizedLineBackgroundOpacity);
}

// Only the first error is kept, so a later failure does not replace the reason shown. Calls while
// closing do nothing.
void PrompterController::_failAndClose(const QString& error) {
  if (_closing) return;
  if (!_errorText) _errorText = error;
  logDebug(QStringLiteral("PrompterController: ") + error);
  // Never from inside the caller (a route being opened, a handler running): on the next turn.
  QTimer::singleShot(0, this, [this] { _closePrompter(); });
}

// Host when opened for a paired controller; controller while this device's client is connected;
// stand-alone otherwise. A paired run closes when its link goes.
void PrompterController::_chooseRole() {
  RemoteManagerService* service = _remoteManagerService;
  // An explicit host request is never turned into the controller role.
  if (_prompterMode != PrompterModes::host && service && service->clientConnected()) _prompterMode = PrompterModes::controller;
  if (_prompterMode == PrompterModes::standAlone) {
    _prompterInterface = this;
    return;
  }
  // Both paired roles need the remote service; without it the run fails with the broken-connection
  // text.
  if (!service) {
    _failAndClose(tr_(QStringLiteral("prompterErrorBrokenConnection")));
    return;
  }
  if (_prompterMode == PrompterModes::controller) {
    // Each watch is stored so that _onLinkLost and onClose can disconnect it.
    _linkWatches.append(connect(service, &RemoteManagerService::clientConnectedChanged, this, [this](bool connected) {
      if (!connected) _onLinkLost();
    }));
    _controllerInterface = new ControllerPrompterInterface(this, service);
    _prompterInterface = _controllerInterface;
    return;
  }
  _linkWatches.append(connect(service, &RemoteManagerService::serverActiveChanged, this, [this](bool active) {
    if (!active) _onLinkLost();
  }));
  // The paired controller's links, not every link: a stranger's handshake does not keep a run open.
  _linkWatches.append(connect(service, &RemoteManagerService::serverConnectionsChanged, this, [this] {
    if (_remoteManagerService && !_remoteManagerService->hasAcceptedConnections()) _onLinkLost();
  }));
  _hostInterface = new HostPrompterInterface(this, service);
  _prompterInterface = _hostInterface;
}

void PrompterController::_onLinkLost() {
  // The watches are dropped first, so a further link signal cannot run this again.
  for (const QMetaObject::Connection& c : std::as_const(_linkWatches)) disconnect(c);
  _linkWatches.clear();
  if (_closing) return;
  // A host that ended the link said why (it stopped, it refused): that is what is shown.
  const std::optional<QString> notice =
      _prompterMode == PrompterModes::controller && _remoteManagerService ? _remoteManagerService->clientCloseNotice() : std::nullopt;
  // A host, or a controller whose host left no notice, shows the generic broken-connection text.
  _errorText = notice ? *notice : tr_(QStringLiteral("prompterErrorBrokenConnection"));
  _closePrompter();
}

void PrompterController::resetActiveScriptIndex() {
  if (_document) _document->activeScriptIndex = -1;
}

// Does nothing if init already closed the run. The second check keeps media keys and voice scroll
// from starting once configure has left the run closing.
void PrompterController::onReady() {
  if (_closing) return;
  _ticker->start();
  configure();
  if (_closing) return;
  // Only the host role skips media keys.
  if (_prompterMode == PrompterModes::standAlone || _prompterMode == PrompterModes::controller) spawn(_listenToMediaKeys());
  if (isSpeechRecognizerListener()) spawn(_prepareVoiceScroll());
}

QCoro::Task<> PrompterController::_listenToMediaKeys() {
  // The controller may be destroyed while this coroutine is suspended, so every access after an
  // await goes through self.
  QPointer<PrompterController> self(this);
  MediaEventService* service = ServiceRegistry::instance().tryFind<MediaEventService>();
  if (!service) co_return;
  _mediaEventService = service;
  const bool available = co_await service->isAvailable();
  // Stops if the controller went away or began closing during the check, if media events are
  // unavailable, or if the service reference was cleared.
  if (!self || self->_closing || !available || !self->_mediaEventService) co_return;
  // Bound to this prompter: once it is gone the service drops the events and stops the host.
  // A named callback, copied into the call: a temporary argument of a coroutine is destroyed twice by GCC 12.
  const MediaEventService::Callback callback = [self](MediaEventTypes type) {
    if (!self || self->_closing) return;
    self->handleInput(std::make_shared<MediaInputCommand>(type));
    // Also when nothing changed: the host may have guessed what the key would do.
    if (self && !self->_closing) self->_reportPlayback(true);
  };
  // Playback is first reported only when listening started without an error.
  const std::optional<QString> error = co_await self->_mediaEventService->startListening(self, callback);
  if (self && !error) self->_reportPlayback(true);
}

void PrompterController::_reportPlayback(bool always) {
  // Reports only while this controller is the service's listener and the active script has state.
  // Without always, only a change of the pause state is sent.
  if (!_mediaEventService || _mediaEventService->listener() != this || !isScriptStateReady()) return;
  const bool paused = scriptState().isPaused;
  if (!always && _reportedPaused == paused) return;
  _reportedPaused = paused;
  _mediaEventService->setPlaybackState(this, paused);
}

// Prefers the size the view reported, then the main window's size, then the device size.
QSizeF PrompterController::_layoutViewSize() const {
  if (_viewSize) return *_viewSize;
  if (QWidget* window = WindowManager::instance().window()) return QSizeF(window->size());
  return PlatformHelper::getDeviceSize();
}

void PrompterController::configure() {
  if (_closing) return;
  // Only the loading state builds. Any other state just requests a full screen rebuild.
  if (_configureState != ConfigureStates::loading) {
    updateMarkDirty();
    return;
  }
  _bottomPanelHeight.reset();
  if (_prompterMode != PrompterModes::standAlone) {
    _configureRole();
    return;
  }
  // Maximises before laying out. The delayed start re-lays out if the window settles to another
  // size.
  _configureFullScreenMode(true);
  // If the script cannot be set up, no diagnostics or start are scheduled.
  if (!setupScript(activeScriptIndex())) return;
  // The diagnostics describe every sub-line; they are written while the start waits its delay,
  // not before the delay begins.
  QTimer::singleShot(0, this, [this] {
    if (_closing || !_layout) return;
    if (GlobalController* global = ServiceRegistry::instance().tryFind<GlobalController>())
      global->diagnostics["lastPrompterDiag"] = Json{{"standalone", ScriptLayout::diag(*_layout)}};
  });
  updateMarkDirty();
  // Tells didChangeMetrics to leave resizes to the pending start.
  _startPending = true;
  // A coarse timer may fire a twentieth of its interval late: the text would show up to 25 ms later.
  QTimer::singleShot(startDelayMs, Qt::PreciseTimer, this, [this] {
    _startPending = false;
    if (_closing || _configureState != ConfigureStates::loading) return;
    // The window may have settled to its maximised size meanwhile: lay out for the size it has now.
    if (_layout && _layoutViewSize() != _layout->localViewSize && !setupScript(activeScriptIndex())) return;
    _configureState = ConfigureStates::start;
    configure();
  });
}

// A paired run: the controller asks its host for the run; the host shows it full screen and
// reports the size it has then.
void PrompterController::_configureRole() {
  // After the start delay, the controller sends the document, the cursor offset, the mode and the
  // voice settings. Before sending, it checks again that it is still loading and still has both
  // its interface and its document.
  if (_prompterMode == PrompterModes::controller && _controllerInterface) {
    updateMarkDirty();
    QTimer::singleShot(startDelayMs, this, [this] {
      if (_closing || _configureState != ConfigureStates::loading || !_controllerInterface || !_document) return;
      _controllerInterface->clientRequestSetup(QString::fromUtf8(_document->toText()), _editorCursorOffset,
                                               enumName(_fullScreenMode), _voiceScroll.toJsonText());
    });
    return;
  }
  // The host maximises first, so the dimension it reports after the delay is the settled
  // full-screen size.
  if (_prompterMode == PrompterModes::host && _hostInterface) {
    _configureFullScreenMode(true);
    updateMarkDirty();
    QTimer::singleShot(startDelayMs, this, [this] {
      if (_closing || !_hostInterface) return;
      const QSizeF size = PlatformHelper::getDeviceSize();  // the window as it has settled
      _hostInterface->serverResponseDimension(size.width(), size.height());
    });
    return;
  }
  // Reached when the paired role's interface is missing.
  _failAndClose(QStringLiteral("Unexpected prompterMode: ") + enumName(_prompterMode));
}

// Only native desktop windows in a full-screen mode are changed, and never on the controller side.
// _windowGuard makes didChangeMetrics ignore metric changes reported while the window call runs.
void PrompterController::_configureFullScreenMode(bool maximise) {
  if (!PlatformHelper::isNativeDesktop() || _fullScreenMode == FullScreenMode::no ||
      _prompterMode == PrompterModes::controller)
    return;
  WindowManager& window = WindowManager::instance();
  _windowGuard = true;
  if (maximise && !window.isMaximized()) window.maximize();
  if (!maximise && window.isMaximized()) window.unmaximize();
  _windowGuard = false;
}

void PrompterController::onViewResized(QSizeF size) {
  // Non-finite or non-positive sizes and a repeat of the last size are ignored. A relayout is
  // asked for only once a layout exists.
  if (!std::isfinite(size.width()) || !std::isfinite(size.height()) || size.width() <= 0 || size.height() <= 0) return;
  if (_viewSize && *_viewSize == size) return;
  _viewSize = size;
  if (_layout) didChangeMetrics();
}

void PrompterController::didChangeMetrics() {
  if (_windowGuard || _closing) return;
  // Before the start the pending start lays out for the settled size itself.
  if (_startPending && _configureState == ConfigureStates::loading) return;
  // A paired run lays its script out during the hand-shake, for the size it has then.
  if (_prompterMode != PrompterModes::standAlone && _configureState == ConfigureStates::loading) return;
  // On mobile only an orientation flip counts as a change.
  if (PlatformHelper::isNativeMobile()) {
    const bool landscape = PlatformHelper::isLandscape();
    if (landscape == _lastLandscape) return;
    _lastLandscape = landscape;
  }
  // Routed through the role's interface; in a stand-alone run that interface is this controller's
  // onScreenResized.
  _prompterInterface->onScreenResized({});
}

void PrompterController::onScreenResized(std::function<void()> callback) {
  // A second resize while already in screenResized is ignored, and its callback is not called.
  if (_configureState == ConfigureStates::screenResized) return;
  _configureState = ConfigureStates::screenResized;
  configure();
  if (callback) callback();
}

// Returns to loading and requests a rebuild before configure lays out again.
void PrompterController::restart() {
  if (_closing) return;
  _configureState = ConfigureStates::loading;
  updateMarkDirty();
  configure();
}

QCoro::Task<> PrompterController::onClose() {
  if (_closing) co_return;  // one tear-down, whoever asks first
  QPointer<PrompterController> self(this);
  logDebug(QStringLiteral("PrompterController.onClose(): ") + enumName(_prompterMode) +
           QStringLiteral(" - calledFromInterface: ") + (_calledFromInterface ? QStringLiteral("true") : QStringLiteral("false")));
  _closing = true;
  // Stand-alone and controller runs send the default close command through their interface, unless
  // the close came from the interface itself. It is sent only when a document was loaded.
  if (_prompterMode != PrompterModes::host && !_calledFromInterface && _document)
    _prompterInterface->processInput(*InputRegistry::defaultCloseCommand(), std::nullopt);
  if (QPointer<MediaEventService> media = _mediaEventService) {
    const bool available = co_await media->isAvailable();
    if (!self) co_return;
    // Another prompter may have started listening meanwhile; its keys stay on.
    if (available && media && (!media->listener() || media->listener() == this)) co_await media->stopListening();
    if (!self) co_return;
  }
  // Each await can outlive the controller, hence the self check after each.
  co_await _voiceClose();
  if (!self) co_return;
  if (_ticker && _ticker->isActive()) _ticker->stop();
  _configureFullScreenMode(false);
  _syncEditorCursorOffset();
  _prompterInterface->cleanup();
  for (const QMetaObject::Connection& c : std::as_const(_linkWatches)) disconnect(c);
  _linkWatches.clear();
  if (_ticker) {
    _ticker->disconnect(this);
    _ticker->deleteLater();
    _ticker = nullptr;
  }
  _jump = nullptr;
  _wakeLock->disable();
  // _closed marks the tear-down as finished, while _closing is set at its start.
  _closed = true;
  if (_errorText) {
    // Shown after the prompter is gone, so it is bound to the application, not to this controller.
    const QString text = *_errorText;
    QTimer::singleShot(errorSnackbarDelayMs, QCoreApplication::instance(),
                       [text] { MiscHelper::showSnackbar(text, MiscHelperSnackbarTypes::error); });
  }
}

// A listener needs a voice model. In a paired run exactly one side listens: the host when
// useMicOnHost is set, the controller otherwise.
bool PrompterController::isSpeechRecognizerListener() const {
  if (!_voiceScroll.modelId) return false;
  switch (_prompterMode) {
    case PrompterModes::standAlone: return true;
    case PrompterModes::controller: return !_voiceScroll.useMicOnHost;
    case PrompterModes::host: return _voiceScroll.useMicOnHost;
  }
  return false;
}

// at() throws when the active script has no state, so callers check isScriptStateReady first.
ScriptState& PrompterController::scriptState() { return _scriptStates.at(activeScriptIndex()); }

bool PrompterController::isScriptStateReady() const { return _scriptStates.count(activeScriptIndex()) > 0; }

// Gives -1 when there is no document or no active index.
int PrompterController::activeScriptIndex() const {
  return _document && _document->activeScriptIndex ? *_document->activeScriptIndex : -1;
}

QStringList PrompterController::scriptNames() const {
  QStringList names;
  if (_document)
    for (const auto& script : _document->scripts) names.append(script->name);
  return names;
}

// A missing state is passed as null. shownSpeed below uses speed index 0 for it.
double PrompterController::scriptPercentage() const {
  const auto it = _scriptStates.find(activeScriptIndex());
  return _engine.scriptPercentage(it == _scriptStates.end() ? nullptr : &it->second);
}

int PrompterController::shownSpeed() const {
  const auto it = _scriptStates.find(activeScriptIndex());
  return ScrollEngine::shownSpeed(it == _scriptStates.end() ? 0 : it->second.speedIndex);
}

namespace {
// An unset panel preference counts as open. With no settings at all, every slide panel reads as
// open.
bool openedOf(const std::optional<bool>& value) { return value.value_or(true); }
}  // namespace

bool PrompterController::mainSlidePanelOpened() const {
  const AppSettings* s = _appSettings();
  return !s || openedOf(s->lastPrompterMainSlidePanelOpened);
}
bool PrompterController::leftSlidePanelOpened() const {
  const AppSettings* s = _appSettings();
  return !s || openedOf(s->lastPrompterLeftSlidePanelOpened);
}
bool PrompterController::rightSlidePanelOpened() const {
  const AppSettings* s = _appSettings();
  return !s || openedOf(s->lastPrompterRightSlidePanelOpened);
}

namespace {
// Writes through a member pointer into the global settings. It persists asynchronously only when a
// settings store exists. Without a global controller the choice is dropped.
void persistPanel(std::optional<bool> AppSettings::*field, bool open) {
  GlobalController* global = ServiceRegistry::instance().tryFind<GlobalController>();
  if (!global) return;
  global->appSettings.*field = open;
  if (GlobalController::settingsStore()) spawn(global->persistAppSettings());
}
}  // namespace

void PrompterController::setMainSlidePanelOpened(bool open) { persistPanel(&AppSettings::lastPrompterMainSlidePanelOpened, open); }
void PrompterController::setLeftSlidePanelOpened(bool open) { persistPanel(&AppSettings::lastPrompterLeftSlidePanelOpened, open); }
void PrompterController::setRightSlidePanelOpened(bool open) { persistPanel(&AppSettings::lastPrompterRightSlidePanelOpened, open); }

// Unlike the slide panels, the remote layout defaults to hidden.
bool PrompterController::remoteLayoutShown() const {
  const AppSettings* s = _appSettings();
  return s && s->lastPrompterRemoteLayoutShown.value_or(false);
}
void PrompterController::setRemoteLayoutShown(bool shown) { persistPanel(&AppSettings::lastPrompterRemoteLayoutShown, shown); }

// Non-finite or negative heights are ignored. configure clears the height each time a run starts
// loading.
void PrompterController::setBottomPanelHeight(double height) {
  if (!std::isfinite(height) || height < 0) return;
  _bottomPanelHeight = height;
  updateMarkDirty({PrompterUpdateIds::mainSlidePanel});
}

// Each opacity setter rebuilds only its own widget by identifier, not the whole screen.
void PrompterController::setCloseButtonOpacity(double opacity) {
  _closeButtonOpacity = opacity;
  updateMarkDirty({PrompterUpdateIds::closeButtonOpacity});
}
void PrompterController::setSwitchRemoteButtonOpacity(double opacity) {
  _switchRemoteButtonOpacity = opacity;
  updateMarkDirty({PrompterUpdateIds::switchRemoteButtonOpacity});
}
void PrompterController::setVoiceScrollButtonOpacity(double opacity) {
  _voiceScrollButtonOpacity = opacity;
  updateMarkDirty({PrompterUpdateIds::voiceScrollButton});
}

// Gives the tap's x and y, then its distance to the right and bottom edges. For example, a tap at
// (100, 50) on a 1000x800 device gives 100, 50, 900, 750.
PrompterController::MenuAnchor PrompterController::calculateTapDownDetailsPosition(QPointF globalPos) const {
  return {globalPos.x(), globalPos.y(), PlatformHelper::getDeviceWidth() - globalPos.x(),
          PlatformHelper::getDeviceHeight() - globalPos.y()};
}
