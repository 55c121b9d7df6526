/*
 * The host side of a paired run. Each server frame reaches onCommand, which reads its type and
 * hands it to run setup, script changes, forwarded inputs, client events or voice scroll events.
 * Setup runs as a detached coroutine that first closes any open prompter. A script change is laid
 * out on this device and its layout result is sent back, unless the frame would be too large, in
 * which case the run ends on both sides. This device's own inputs may only close, and scroll state
 * goes out only when it differs from what was last sent.
 */
#include "modules/prompter/host_prompter_interface.h"

#include <QTimer>
#include <cmath>
#include "core/async.h"
#include "core/service_registry.h"
#include "globals/models/universal_document.h"
#include "globals/models/input_commands.h"
#include "globals/models/remote_commands.h"
#include "modules/prompter/prompter_controller.h"
#include "modules/prompter/script_layout.h"
#include "globals/controllers/app_logger.h"
#include "services/remote_manager/remote_manager_service.h"
#include "translations/app_translations.h"

namespace {
// Throws unless key is present, holds a string, and that string names a value of E, so fromJson is
// only reached with names E knows.
template <typename E>
void requireKnown(const Json& json, const char* key) {
  if (!json.contains(key) || !json[key].is_string() || !enumTryFromName<E>(fromStd(json[key].get<std::string>())))
    throw std::invalid_argument(std::string("unknown \"") + key + "\"");
}
}  // namespace

// Keyboard commands get no enumeration check here; the other three types each check their
// enumeration field first. Any other type throws, and so does a missing one, which reads as empty.
CommandPtr decodeRemoteInputCommand(const Json& json) {
  const std::string type = json.value("type", std::string());
  if (type == "keyboardInput") return std::make_shared<KeyboardInputCommand>(KeyboardInputCommand::fromJson(json));
  if (type == "gestureInput") {
    requireKnown<InputGestureTypes>(json, "gestureType");
    return std::make_shared<GestureInputCommand>(GestureInputCommand::fromJson(json));
  }
  if (type == "mediaInput") {
    requireKnown<MediaEventTypes>(json, "mediaEventType");
    return std::make_shared<MediaInputCommand>(MediaInputCommand::fromJson(json));
  }
  if (type == "panelInput") {
    requireKnown<PrompterActions>(json, "prompterAction");
    if (json.contains("parameter") && !json["parameter"].is_null()) {
      const Json& p = json["parameter"];
      // A parameter that is present and not null must be an array of at most one non-negative
      // integer: [] and [3] pass, while [-1], [1,2] and ["3"] throw.
      if (!p.is_array() || p.size() > 1 || (p.size() == 1 && (!p[0].is_number_integer() || p[0].get<std::int64_t>() < 0)))
        throw std::invalid_argument("bad \"parameter\"");
    }
    return std::make_shared<PanelInputCommand>(PanelInputCommand::fromJson(json));
  }
  throw std::invalid_argument("not an input command: " + type);
}

HostPrompterInterface::HostPrompterInterface(PrompterController* controller, RemoteManagerService* service)
    : RemotePrompterInterface(controller, service) {
  if (!service) return;
  // The QPointer lets a frame that arrives after this object is destroyed be ignored rather than
  // call into it.
  service->serverSetPrompterCommandListener(this, [self = QPointer<HostPrompterInterface>(this)](const QString& data) {
    if (self) self->onCommand(data);
  });
}

QCoro::Task<> HostPrompterInterface::setupPrompter(ClientRequestSetupCommand command) {
  RemoteManagerService* service = ServiceRegistry::instance().tryFind<RemoteManagerService>();
  // The wait happens only when a prompter was actually open and has been closed.
  if (service && service->closePrompterIfOpened()) co_await delay(reopenDelayMs);
  PrompterController::navigate(int(command.editorCursorOffset), enumFromName<FullScreenMode>(command.fullScreenMode), true,
                               command.universalDocument, command.voiceScroll);
}

bool HostPrompterInterface::_hasConnections() const { return _service && _service->hasAcceptedConnections(); }

void HostPrompterInterface::_send(const BaseCommand& command) {
  // Without accepted connections the command is dropped silently.
  if (_hasConnections()) _service->serverSendCommand(command.toJsonText());
}

void HostPrompterInterface::serverResponseDimension(double width, double height) {
  _send(ServerResponseDimensionCommand(width, height));
}

void HostPrompterInterface::changeScript(const ClientRequestChangeScriptCommand& request) {
  if (!_controller || !_controller->document()) return;
  const qint64 index = request.scriptIndex;
  // The index is checked as qint64 before it is narrowed to int, so an out-of-range value from the
  // peer throws instead of wrapping.
  if (index < 0 || index >= qint64(_controller->document()->scripts.size())) throw std::invalid_argument("script index out of range");
  // Loading is entered and marked dirty only once; repeated requests while already loading do not
  // mark again.
  if (configureState() != ConfigureStates::loading) {
    setConfigureState(ConfigureStates::loading);
    _controller->PrompterController::updateMarkDirty();
  }
  // Nothing is sent if setup fails, if no layout exists, or if nobody is connected.
  if (!setupScript(int(index)) || !_controller->layout()) return;
  if (!_hasConnections()) return;
  const QString data = ServerResponseChangeScriptCommand(index, ScriptLayout::resultMap(*_controller->layout())).toJsonText();
  if (!RemoteFrames::fitsPeer(RemoteFrames::commandFrameBytes(data))) {
    // The controller would close the link on a frame this large: the run ends on both devices
    // instead, and the link stays.
    const QString limit = QString::number(qint64(RemoteLimits::maxFrameBytes >> 20));
    const QString reason = tr_(QStringLiteral("remoteErrorScriptTooLarge"), {limit});
    if (_service->logger())
      _service->logger()->eExpected(QStringLiteral("ERROR -> HOST: script %1 not sent: %2 bytes").arg(index).arg(RemoteFrames::commandFrameBytes(data)));
    // This goes straight through the service, since connections were checked just above.
    _service->serverSendCommand(ServerEventCommand(ServerEvents::prompterManuallyClosed).toJsonText());
    _controller->closeWithError(reason);
    return;
  }
  _service->serverSendCommand(data);
}

void HostPrompterInterface::onCommand(const QString& data) {
  // Frames are ignored while there is no controller or it is closing.
  if (!_controller || _controller->isClosing()) return;
  QString type;
  const Json command = _parseCommand(data, &type);
  if (type == QLatin1String("clientRequestSetup")) {
    const ClientRequestSetupCommand setup = ClientRequestSetupCommand::fromJson(command);
    // Spawned detached: onCommand returns before the prompter has reopened.
    spawn(setupPrompter(setup));
  } else if (type == QLatin1String("clientRequestChangeScript")) {
    changeScript(ClientRequestChangeScriptCommand::fromJson(command));
  } else if (type == QLatin1String("keyboardInput") || type == QLatin1String("gestureInput") ||
             type == QLatin1String("mediaInput") || type == QLatin1String("panelInput")) {
    // Forwarded inputs run without restriction, through this device's own assignments.
    const CommandPtr input = decodeRemoteInputCommand(command);
    // The qualified call bypasses this class's override, which would restrict inputs to close;
    // nullopt means no restriction.
    _controller->PrompterController::processInput(*input, std::nullopt);
  } else if (type == QLatin1String("clientEvent")) {
    requireKnown<ClientEvents>(command, "clientEvent");
    const ClientEvents event = ClientEventCommand::fromJson(command).clientEvent;
    // Other client events return without configuring.
    if (event == ClientEvents::prompterReady) setConfigureState(ConfigureStates::start);
    else if (event == ClientEvents::prompterScreenResized) setConfigureState(ConfigureStates::screenResized);
    else return;
    configure();
  } else if (type == QLatin1String("voiceScrollEvent")) {
    _handleVoiceScrollEvent(command);
  } else {
    throw std::invalid_argument("Unexpected type: " + toStd(type));
  }
}

std::optional<PrompterActions> HostPrompterInterface::processInput(const BaseCommand& command,
                                                                   const std::optional<QList<PrompterActions>>&) {
  // This device's own inputs can only close its prompter; the controller is told.
  const bool connected = _hasConnections();
  const std::optional<PrompterActions> action =
      _controller->PrompterController::processInput(command, QList<PrompterActions>{PrompterActions::close});
  // Only a close is reported to the controller.
  if (action == PrompterActions::close && connected && _service)
    _service->serverSendCommand(ServerEventCommand(ServerEvents::prompterManuallyClosed).toJsonText());
  return action;
}

// Script changes come from the controller as change-script requests; one that a forwarded input
// would start here would leave the two devices on different scripts.
void HostPrompterInterface::toScript(int) {}

void HostPrompterInterface::syncTickValues(bool isPaused, int speedIndex, bool isMoveDownward, double pos) {
  if (!std::isfinite(pos)) return;  // the controller would refuse it
  const RemoteTickValues values{isPaused, speedIndex, isMoveDownward, pos};
  // _lastSent changes only after a send, so values withheld while disconnected still go out once
  // connected, while identical repeats are never resent.
  if (values == _lastSent || !_hasConnections()) return;
  _service->serverSendTickValues(isPaused, speedIndex, isMoveDownward, pos);
  _lastSent = values;
}

void HostPrompterInterface::onScreenResized(std::function<void()> callback) {
  // The controller is told about the resize before the caller's callback runs.
  _controller->PrompterController::onScreenResized([this, callback] {
    _send(ServerEventCommand(ServerEvents::prompterScreenResized));
    if (callback) callback();
  });
}

void HostPrompterInterface::cleanup() {
  if (_service) _service->serverRemovePrompterCommandListener(this);
}

bool HostPrompterInterface::setupScript(int scriptIndex, const std::optional<Json>&) {
  // The controller's ready for this script may come before the host starts waiting for it.
  resetReady();
  // hostResult is ignored: the host always lays the script out itself.
  return _controller->PrompterController::setupScript(scriptIndex, std::nullopt);
}
