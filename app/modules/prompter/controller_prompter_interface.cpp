/*
 * The controller side of a remote prompter: input is handled locally or forwarded to the host, and
 * host commands and tick values drive the local prompter state. The constructor registers
 * listeners, which cleanup removes. onCommand dispatches host responses by type. Script changes go
 * through toScript, which checks the expected answer size, enters the loading state and sends a
 * delayed request. changeScript then sets up the script and, after readyDelayMs, configures and
 * reports prompterReady. Malformed host responses throw std::invalid_argument out of onCommand.
 */
#include "modules/prompter/controller_prompter_interface.h"

#include <QTextDocument>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include "core/service_registry.h"
#include "globals/controllers/global_controller.h"
#include "globals/models/remote_commands.h"
#include "globals/models/universal_document.h"
#include "globals/models/universal_script.h"
#include "modules/prompter/prompter_controller.h"
#include "modules/prompter/script_layout.h"
#include "services/remote_manager/remote_manager_service.h"
#include "translations/app_translations.h"

namespace {
// A nullopt action compares unequal to all three, so it is not a script change.
bool isScriptChange(std::optional<PrompterActions> action) {
  return action == PrompterActions::previousScript || action == PrompterActions::nextScript ||
         action == PrompterActions::toScriptWithParameter;
}
}  // namespace

// The function-local static is built on first use. These are the actions this device performs
// itself in processInput.
const QList<PrompterActions>& ControllerPrompterInterface::locallyAllowed() {
  using A = PrompterActions;
  static const QList<A> allowed{A::close,          A::previousBookmark, A::nextBookmark,          A::toBookmarkWithParameter,
                                A::previousScript, A::nextScript,       A::toScriptWithParameter};
  return allowed;
}

ControllerPrompterInterface::ControllerPrompterInterface(PrompterController* controller, RemoteManagerService* service)
    : RemotePrompterInterface(controller, service) {
  // Without a service no listeners are registered, and _connected() stays false.
  if (!service) return;
  // The listeners may fire after this object is gone, so each one checks the QPointer first.
  const QPointer<ControllerPrompterInterface> self(this);
  service->clientAddPrompterCommandListener(
      [self](const QString& data) {
        if (self) self->onCommand(data);
      },
      [self](const RemoteTickValues& values) {
        if (self) self->onTickValues(values);
      },
      this);
}

bool ControllerPrompterInterface::_connected() const { return _service && _service->clientConnected(); }

void ControllerPrompterInterface::_send(const BaseCommand& command) {
  if (_connected()) _service->clientSendCommand(command.toJsonText());
}

// Example: hostHeight 1000.4 rounds up to 1001, plus 1 is 1002, times 2 gives 2004 fillers. With
// 50 lines the bound is 8192 + scriptBytes + 6012 + 2054 × 61 = 139498 + scriptBytes. A negative
// height clamps to 0, which gives 2 fillers.
qint64 ControllerPrompterInterface::changeScriptAnswerBound(const UniversalScript& script, double hostHeight) {
  // The host sends the script once, with its filler lines added and its bookmark embeds removed,
  // a width and a height per line and the sizes of the run; the command travels as a text inside
  // the envelope, so its quotes and backslashes are escaped once more.
  const qint64 scriptBytes = RemoteFrames::jsonStringBytes(dumpJsonStd(script.toJson()));
  // A script without a document counts as one line.
  const qint64 lines = script.document() ? script.document()->blockCount() : 1;
  // No more filler lines than pixels, before the text and after it, each a line feed of its own.
  const qint64 fillers = 2 * (qint64(std::ceil(std::clamp(hostHeight, 0.0, 1e6))) + 1);
  constexpr qint64 perLine = 61;  // {\"width\":W,\"height\":H}, with W up to 24 characters and H up to 12
  constexpr qint64 head = 8192;   // the envelope, the command, the sizes of the run
  return head + scriptBytes + 3 * fillers + (lines + fillers) * perLine;
}

bool ControllerPrompterInterface::_travels(qint64 frameBytes) {
  if (RemoteFrames::fitsPeer(frameBytes)) return true;
  // Sent anyway, it would close the link: the host takes no larger frame, and this device none
  // larger from the host. The link stays; the run does not start.
  const QString limit = QString::number(qint64(RemoteLimits::maxFrameBytes >> 20));
  // The limit is shown in whole MiB, rounded down (bytes shifted right by 20).
  if (_controller) _controller->closeWithError(tr_(QStringLiteral("remoteErrorScriptTooLarge"), {limit}));
  return false;
}

void ControllerPrompterInterface::clientRequestSetup(const QString& universalDocument, int editorCursorOffset,
                                                     const QString& fullScreenMode, const QString& voiceScroll) {
  // Returns before the command is built when there is no link.
  if (!_connected()) return;
  const QString data = ClientRequestSetupCommand(universalDocument, editorCursorOffset, fullScreenMode, voiceScroll).toJsonText();
  // Measures the full frame the command would occupy, not only its text.
  if (!_travels(RemoteFrames::commandFrameBytes(data))) return;
  _service->clientSendCommand(data);
}

void ControllerPrompterInterface::setHostDeviceSize(double width, double height) {
  _controller->setHostDeviceSize(QSizeF(width, height));
}

void ControllerPrompterInterface::applyServerDimension(const ServerResponseDimensionCommand& response) {
  const double w = response.deviceWidth, h = response.deviceHeight;
  // The check runs before anything changes, so a bad size leaves the host size and the script
  // untouched.
  if (!std::isfinite(w) || !std::isfinite(h) || w <= 0 || h <= 0) throw std::invalid_argument("bad host screen size");
  setHostDeviceSize(w, h);
  const int remembered = activeScriptIndex();
  // Resetting the index first keeps toScript's same-index guard from skipping the request. The
  // remembered script is then requested again, laid out for the new host size.
  _controller->resetActiveScriptIndex();
  toScript(remembered);
}

void ControllerPrompterInterface::toScript(int index) {
  const UniversalDocument* document = _controller ? _controller->document() : nullptr;
  // Does nothing when disconnected, when there is no document, when the index is the active one,
  // or when it is out of range.
  if (!_connected() || !document || index == activeScriptIndex() || index < 0 || index >= int(document->scripts.size()))
    return;
  const std::optional<QSizeF> host = _controller->hostDeviceSize();
  // An unknown host size counts as height 0.
  if (!_travels(changeScriptAnswerBound(*document->scripts[size_t(index)], host ? host->height() : 0.0))) return;
  // Marks the view dirty only on entering the loading state, not again while already loading.
  if (configureState() != ConfigureStates::loading) {
    setConfigureState(ConfigureStates::loading);
    _controller->PrompterController::updateMarkDirty();
  }
  // The timer's context is this, so the request is dropped if the interface is destroyed first. It
  // is also skipped while the controller is closing.
  QTimer::singleShot(changeScriptDelayMs, this, [this, index] {
    if (_controller && !_controller->isClosing()) _send(ClientRequestChangeScriptCommand(index));
  });
}

void ControllerPrompterInterface::changeScript(const ServerResponseChangeScriptCommand& response) {
  const UniversalDocument* document = _controller->document();
  // The host's index is checked against the local document before it is used.
  if (!document || response.scriptIndex < 0 || response.scriptIndex >= qint64(document->scripts.size()))
    throw std::invalid_argument("script index out of range");
  // Stops without reaching the ready step if setup fails or no layout exists afterwards.
  if (!setupScript(int(response.scriptIndex), response.setupScriptResult) || !_controller->layout()) return;
  // Diagnostics are stored only if a GlobalController is registered. A missing host "diag" is
  // stored as null Json.
  if (GlobalController* global = ServiceRegistry::instance().tryFind<GlobalController>())
    global->diagnostics["lastPrompterDiag"] =
        Json{{"host", response.setupScriptResult.value("diag", Json())}, {"controller", ScriptLayout::diag(*_controller->layout())}};
  // Configuring and announcing prompterReady happen together, after the delay, unless the
  // controller is closing by then.
  QTimer::singleShot(readyDelayMs, this, [this] {
    if (!_controller || _controller->isClosing()) return;
    setConfigureState(ConfigureStates::start);
    configure();
    _send(ClientEventCommand(ClientEvents::prompterReady));
  });
}

void ControllerPrompterInterface::onCommand(const QString& data) {
  if (!_controller || _controller->isClosing()) return;
  QString type;
  // _parseCommand also writes the command's type into type.
  const Json command = _parseCommand(data, &type);
  if (type == QLatin1String("serverResponseDimension")) {
    applyServerDimension(ServerResponseDimensionCommand::fromJson(command));
  } else if (type == QLatin1String("serverResponseChangeScript")) {
    changeScript(ServerResponseChangeScriptCommand::fromJson(command));
  } else if (type == QLatin1String("serverEvent")) {
    const QString name = fromStd(command.value("serverEvent", std::string()));
    const std::optional<ServerEvents> event = enumTryFromName<ServerEvents>(name);
    // An unknown event name throws; known events other than the two below are ignored.
    if (!event) throw std::invalid_argument("unknown \"serverEvent\"");
    if (*event == ServerEvents::prompterManuallyClosed) {
      if (_service) _service->closePrompterIfOpened();
    } else if (*event == ServerEvents::prompterScreenResized) {
      setConfigureState(ConfigureStates::screenResized);
      configure();
    }
  } else if (type == QLatin1String("voiceScrollEvent")) {
    _handleVoiceScrollEvent(command);
  } else {
    // Any other type throws, and the exception leaves onCommand.
    throw std::invalid_argument("Unexpected type: " + toStd(type));
  }
}

void ControllerPrompterInterface::onTickValues(const RemoteTickValues& values) {
  // Ticks that arrive before the script state is ready are dropped.
  if (!_controller || _controller->isClosing() || !isScriptStateReady()) return;
  ScriptState& state = scriptState();
  // Compared before the assignment overwrites the old value.
  const bool pauseChanged = state.isPaused != values.isPaused;
  state.isPaused = values.isPaused;
  state.speedIndex = values.speedIndex;
  state.isMoveDownward = values.isMoveDownward;
  // The host's position can only be one of this script's, laid out for the host's screen.
  state.pos = _controller->engine().clampToRange(values.pos);
  // The pause button redraws at once, from the state it now has.
  if (pauseChanged) _controller->PrompterController::updateMarkDirty({PrompterUpdateIds::togglePauseButton});
}

// The second parameter is ignored; locallyAllowed() always applies.
std::optional<PrompterActions> ControllerPrompterInterface::processInput(const BaseCommand& command,
                                                                         const std::optional<QList<PrompterActions>>&) {
  const bool connected = _connected();
  // The qualified call runs the base PrompterController version directly. Forwarding then needs
  // the link both before and after this local handling.
  const std::optional<PrompterActions> action = _controller->PrompterController::processInput(command, locallyAllowed());
  // Script changes reach the host as change-script requests instead; also what matched nothing here goes.
  if (!isScriptChange(action) && connected && _service && _service->clientConnected())
    _service->clientSendCommand(command.toJsonText());
  return action;
}

void ControllerPrompterInterface::onScreenResized(std::function<void()> callback) {
  // The host is told of the resize before the caller's callback runs.
  _controller->PrompterController::onScreenResized([this, callback] {
    _send(ClientEventCommand(ClientEvents::prompterScreenResized));
    if (callback) callback();
  });
}

void ControllerPrompterInterface::cleanup() {
  // Removes the listeners the constructor registered under this.
  if (_service) _service->clientRemovePrompterCommandListener(this);
}

bool ControllerPrompterInterface::setupScript(int scriptIndex, const std::optional<Json>& hostResult) {
  // The qualified call uses PrompterController's setupScript without virtual dispatch.
  return _controller->PrompterController::setupScript(scriptIndex, hostResult);
}
