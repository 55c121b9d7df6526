/*
 * Carries the operations that the host and controller roles share, forwarding each one to the
 * PrompterController that owns this object. Every forward is qualified with PrompterController::,
 * so C++ runs that class's own definition rather than any override of it. A peer's command text
 * passes through _parseCommand before its "type" is acted on.
 */
#include "modules/prompter/remote_prompter_interface.h"

#include <stdexcept>
#include "modules/prompter/prompter_controller.h"
#include "services/remote_manager/remote_manager_service.h"

// The controller becomes the QObject parent, so deleting the controller also deletes this
// interface.
RemotePrompterInterface::RemotePrompterInterface(PrompterController* controller, RemoteManagerService* service)
    : QObject(controller), _controller(controller), _service(service) {}

PrompterController* RemotePrompterInterface::controller() const { return _controller; }
RemoteManagerService* RemotePrompterInterface::service() const { return _service; }

// The qualified calls from here down bypass virtual dispatch and run PrompterController's own code
// even when a subclass overrides these methods.
void RemotePrompterInterface::jumpToPosition(double pos) { _controller->PrompterController::jumpToPosition(pos); }
void RemotePrompterInterface::updateMarkDirty(const QStringList& ids) { _controller->PrompterController::updateMarkDirty(ids); }
void RemotePrompterInterface::configure() { _controller->PrompterController::configure(); }
ScriptState& RemotePrompterInterface::scriptState() { return _controller->PrompterController::scriptState(); }
bool RemotePrompterInterface::isScriptStateReady() const { return _controller->PrompterController::isScriptStateReady(); }
int RemotePrompterInterface::activeScriptIndex() const { return _controller->PrompterController::activeScriptIndex(); }
ConfigureStates RemotePrompterInterface::configureState() const { return _controller->PrompterController::configureState(); }
void RemotePrompterInterface::setConfigureState(ConfigureStates state) {
  _controller->PrompterController::setConfigureState(state);
}

void RemotePrompterInterface::voiceScrollActiveStateChanged(SpeechRecognizerActiveState state) {
  _controller->PrompterController::voiceScrollActiveStateChanged(state);
}
void RemotePrompterInterface::voiceScrollToggleMuteScript() { _controller->PrompterController::voiceScrollToggleMuteScript(); }
void RemotePrompterInterface::voiceScrollSendOrWaitReady() { _controller->PrompterController::voiceScrollSendOrWaitReady(); }
void RemotePrompterInterface::voiceScrollToggleSpeechRecognizer(bool isPaused) {
  _controller->PrompterController::voiceScrollToggleSpeechRecognizer(isPaused);
}
void RemotePrompterInterface::voiceScrollLeavingListeningState() {
  _controller->PrompterController::voiceScrollLeavingListeningState();
}
void RemotePrompterInterface::voiceScrollUpdateScreenLines() { _controller->PrompterController::voiceScrollUpdateScreenLines(); }
void RemotePrompterInterface::voiceScrollProcessRecognition(const Json& data) {
  _controller->PrompterController::voiceScrollProcessRecognition(data);
}

void RemotePrompterInterface::_handleVoiceScrollEvent(const Json&) {}

// The type pointer must not be null. A parse error is rethrown as std::invalid_argument with the
// parser's message appended, so callers catch a single exception type. For example,
// {"type":"jump"} sets *type to "jump" and returns the object, while [1] or {"type":3} throws.
Json RemotePrompterInterface::_parseCommand(const QString& data, QString* type) {
  Json command;
  try {
    command = parseJson(data);
  } catch (const std::exception& e) {
    throw std::invalid_argument(std::string("command is not JSON: ") + e.what());
  }
  if (!command.is_object() || !command.contains("type") || !command["type"].is_string())
    throw std::invalid_argument("command without a text \"type\"");
  *type = fromStd(command["type"].get<std::string>());
  return command;
}
