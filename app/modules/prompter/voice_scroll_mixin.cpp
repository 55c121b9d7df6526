/*
 * Each handle method runs one voice-scroll step on the local prompter and mirrors it to the peer
 * through _voiceSend; handleVoiceScrollEvents is the receiving side, which checks the frame and
 * calls the same PrompterController steps without sending them back. Three steps are paired with
 * an answer: sendOrWaitReady is answered in kind, leavingListeningState by leavedListeningState
 * and updatingScreenLines by updatedScreenLines. Each answer sets a public flag that _waitFor
 * polls. Coroutines that touch the mixin after resuming first copy _alive into a weak pointer and
 * check it, so a mixin destroyed during a wait is left alone.
 */
#include "modules/prompter/voice_scroll_mixin.h"

#include <limits>
#include <stdexcept>
#include "core/async.h"
#include "globals/controllers/app_logger.h"
#include "globals/controllers/global_controller.h"
#include "globals/models/remote_commands.h"
#include "modules/prompter/prompter_controller.h"

namespace {
using E = VoiceScrollEvents;

// Every rejection goes through here, so each carries the "voiceScrollEvent: " prefix and the
// std::invalid_argument type the header names.
[[noreturn]] void drop(const std::string& why) { throw std::invalid_argument("voiceScrollEvent: " + why); }

const Json& member(const Json& data, const char* key) {
  const auto it = data.find(key);
  if (it == data.end()) drop(std::string("no \"") + key + "\"");
  return *it;
}

// Only JSON integers pass, not 2.0 or "2", and only when they fit in int: 3000000000 is refused.
// Unsigned values are checked against the top alone, signed ones against both ends.
int integerOf(const Json& value, const char* what) {
  if (!value.is_number_integer()) drop(std::string(what) + " is not an integer");
  if (value.is_number_unsigned() ? value.get<std::uint64_t>() > std::uint64_t(std::numeric_limits<int>::max())
                                 : (value.get<std::int64_t>() < std::numeric_limits<int>::min() ||
                                    value.get<std::int64_t>() > std::numeric_limits<int>::max()))
    drop(std::string(what) + " is out of range");
  return int(value.get<std::int64_t>());
}

void logExchange(const QString& text) {
  if (AppLogger* logger = GlobalController::appLogger()) logger->e(QStringLiteral("VoiceScrollMixin: ") + text);
}
}  // namespace

// JSON object keys are text, so {3: "a"} goes out as {"3": "a"}.
Json VoiceScrollMixin::screenLinesJson(const QMap<int, QString>& lines) {
  Json json = Json::object();
  for (auto it = lines.cbegin(); it != lines.cend(); ++it) json[std::to_string(it.key())] = toStd(it.value());
  return json;
}

QMap<int, QString> VoiceScrollMixin::screenLinesFromJson(const Json& json) {
  if (!json.is_object()) drop("the lines are not an object");
  QMap<int, QString> lines;
  for (auto it = json.begin(); it != json.end(); ++it) {
    const QString key = fromStd(it.key());
    // Keys of one to nine ASCII digits only, so toInt stays below int's top and signs, spaces and
    // empty keys are refused; leading zeros pass, "007" gives 7, and two keys naming the same
    // number leave one entry.
    bool ok = key.size() <= 9 && !key.isEmpty();
    for (const QChar c : key) ok = ok && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    if (!ok) drop("a line key is not a decimal number: " + it.key());
    if (!it.value().is_string()) drop("a line text is not a text");
    lines.insert(key.toInt(), fromStd(it.value().get<std::string>()));
  }
  return lines;
}

bool VoiceScrollMixin::_voiceOn() const {
  const PrompterController* c = _voiceController();
  return c && !c->isClosing() && c->isSpeechRecognizerActivated();
}

void VoiceScrollMixin::handleActiveStateChanged(SpeechRecognizerActiveState state) {
  if (!_voiceOn()) return;
  // The qualified call runs PrompterController's own step, never an override of it; the local step
  // always comes before the mirror.
  _voiceController()->PrompterController::voiceScrollActiveStateChanged(state);
  Json data = Json::object();
  data["state"] = toStd(speechRecognizerActiveStateName(state));
  _voiceSend(VoiceScrollEventCommand(E::activeStateChanged, data));
}

void VoiceScrollMixin::handleToggleMuteScript() {
  if (!_voiceOn()) return;
  _voiceController()->PrompterController::voiceScrollToggleMuteScript();
  _voiceSend(VoiceScrollEventCommand(E::toggleMuteScript));
}

QCoro::Task<> VoiceScrollMixin::handleSendOrWaitReady() {
  if (!_voiceOn()) co_return;
  // Only the host waits; the controller announces it is ready and returns. The flag is cleared by
  // resetReady alone, so a ready that arrived before this call still counts.
  if (!_voiceAsHost()) {
    _voiceSend(VoiceScrollEventCommand(E::sendOrWaitReady));
    co_return;
  }
  co_await _waitFor(&VoiceScrollMixin::sendOrWaitReadyReceived, QStringLiteral("sendOrWaitReady"));
}

QCoro::Task<> VoiceScrollMixin::handleToggleSpeechRecognizer(bool pausedState) {
  if (!_voiceOn()) co_return;
  PrompterController* c = _voiceController();
  // The listening device toggles its recognizer itself; any other device only sends the request,
  // and the listener toggles when handleVoiceScrollEvents receives it.
  if (c->isSpeechRecognizerListener()) {
    co_await c->PrompterController::voiceScrollToggleSpeechRecognizer(pausedState);
    co_return;
  }
  Json data = Json::object();
  data["pausedState"] = pausedState;
  _voiceSend(VoiceScrollEventCommand(E::toggleSpeechRecognizer, data));
}

QCoro::Task<> VoiceScrollMixin::handleLeavingListeningState() {
  if (!_voiceOn()) co_return;
  std::weak_ptr<char> alive = _alive;
  co_await _voiceController()->PrompterController::voiceScrollLeavingListeningState();
  if (alive.expired() || !_voiceOn()) co_return;
  // Cleared only after the local step and just before the request goes out, so the wait can end
  // only on an answer to this request.
  leavedListeningStateReceived = false;
  _voiceSend(VoiceScrollEventCommand(E::leavingListeningState));
  co_await _waitFor(&VoiceScrollMixin::leavedListeningStateReceived, QStringLiteral("leavedListeningState"));
}

QCoro::Task<> VoiceScrollMixin::handleUpdateScreenLines(QMap<int, QString> screenLines) {
  if (!_voiceOn()) co_return;
  std::weak_ptr<char> alive = _alive;
  // The wire form is made before screenLines is moved into the local step.
  const Json lines = screenLinesJson(screenLines);
  co_await _voiceController()->PrompterController::voiceScrollUpdateScreenLines(std::move(screenLines));
  if (alive.expired() || !_voiceOn()) co_return;
  updatedScreenLinesReceived = false;
  Json data = Json::object();
  data["screenLines"] = lines;
  _voiceSend(VoiceScrollEventCommand(E::updatingScreenLines, data));
  co_await _waitFor(&VoiceScrollMixin::updatedScreenLinesReceived, QStringLiteral("updatedScreenLines"));
}

RecognitionAnswer VoiceScrollMixin::handleProcessRecognition(const QMap<int, QString>& lines, const QList<int>& recognized,
                                                             const TokenPosition& lastPosition) {
  // The peer gets the raw inputs to run the same recognition itself; nothing is waited for, and
  // the answer returned is the local one.
  if (!_voiceOn()) return {};
  const RecognitionAnswer answer =
      _voiceController()->PrompterController::voiceScrollProcessRecognition(lines, recognized, lastPosition);
  Json data = Json::object();
  data["lines"] = screenLinesJson(lines);
  data["recognized"] = Json::array();
  for (const int index : recognized) data["recognized"].push_back(index);
  // As a two-element array, the form the receiving side checks for.
  data["lastPosition"] = Json::array({lastPosition.lineKey, lastPosition.tokenIndex});
  _voiceSend(VoiceScrollEventCommand(E::processRecognition, data));
  return answer;
}

QCoro::Task<bool> VoiceScrollMixin::_waitFor(bool VoiceScrollMixin::*flag, QString what) {
  std::weak_ptr<char> alive = _alive;
  // Checked in this order: the mixin is never read after destruction, an answer already in wins
  // even over a lost link, and the time limit comes last. 100 steps of 100 ms give about ten
  // seconds.
  for (int steps = 0;; ++steps) {
    if (alive.expired()) co_return false;
    if (this->*flag) co_return true;
    if (!_voiceOn() || !_voiceLinked()) co_return false;
    if (steps >= waitSteps) {
      logExchange(QStringLiteral("no %1 from the peer in time; going on without it").arg(what));
      co_return false;
    }
    co_await delay(waitStepMs);
  }
}

// The peer's leavingListeningState: the local step runs first, then leavedListeningState ends the
// peer's wait.
QCoro::Task<> VoiceScrollMixin::_answerLeaving() {
  std::weak_ptr<char> alive = _alive;
  co_await _voiceController()->PrompterController::voiceScrollLeavingListeningState();
  if (alive.expired() || !_voiceOn()) co_return;
  _voiceSend(VoiceScrollEventCommand(E::leavedListeningState));
}

// The peer's updatingScreenLines: the local step runs first, then updatedScreenLines ends the
// peer's wait.
QCoro::Task<> VoiceScrollMixin::_answerUpdating(QMap<int, QString> lines) {
  std::weak_ptr<char> alive = _alive;
  co_await _voiceController()->PrompterController::voiceScrollUpdateScreenLines(std::move(lines));
  if (alive.expired() || !_voiceOn()) co_return;
  _voiceSend(VoiceScrollEventCommand(E::updatedScreenLines));
}

void VoiceScrollMixin::handleVoiceScrollEvents(const Json& eventJson) {
  if (!_voiceOn()) return;
  PrompterController* c = _voiceController();
  // A placeholder so that the command exists before the parse inside the try.
  VoiceScrollEventCommand command(E::unknown);
  try {
    command = VoiceScrollEventCommand::fromJson(eventJson);
  } catch (const std::exception& e) {
    // Any parse failure leaves as std::invalid_argument, its message kept.
    drop(e.what());
  }
  const Json& data = command.data;
  // Indexes from the peer are checked against this device's own sub-lines.
  const VoiceScrollLines& script = c->voiceLines();
  switch (command.voiceScrollEvent) {
    case E::activeStateChanged: {
      const Json& state = member(data, "state");
      if (!state.is_string()) drop("the state is not a text");
      const std::optional<SpeechRecognizerActiveState> decoded =
          speechRecognizerActiveStateFromName(fromStd(state.get<std::string>()));
      if (!decoded) drop("unknown state \"" + state.get<std::string>() + "\"");
      c->PrompterController::voiceScrollActiveStateChanged(*decoded);
      break;
    }
    case E::toggleMuteScript: c->PrompterController::voiceScrollToggleMuteScript(); break;
    // Only the flag is set; the waiting coroutine sees it on its next poll.
    case E::sendOrWaitReady: sendOrWaitReadyReceived = true; break;
    case E::toggleSpeechRecognizer: {
      const Json& paused = member(data, "pausedState");
      if (!paused.is_boolean()) drop("pausedState is not a boolean");
      // spawn starts the step without awaiting it, so the handler returns at once.
      spawn(c->PrompterController::voiceScrollToggleSpeechRecognizer(paused.get<bool>()));
      break;
    }
    case E::leavingListeningState: spawn(_answerLeaving()); break;
    case E::leavedListeningState: leavedListeningStateReceived = true; break;
    case E::updatingScreenLines: {
      QMap<int, QString> lines = screenLinesFromJson(member(data, "screenLines"));
      // Checked before anything changes locally, so a dropped frame leaves the prompter as it was.
      if (!script.isValidWindow(lines)) drop("the screen lines are not sub-lines of this script");
      spawn(_answerUpdating(std::move(lines)));
      break;
    }
    case E::updatedScreenLines: updatedScreenLinesReceived = true; break;
    case E::processRecognition: {
      const QMap<int, QString> lines = screenLinesFromJson(member(data, "lines"));
      const Json& recognizedJson = member(data, "recognized");
      const Json& last = member(data, "lastPosition");
      if (!recognizedJson.is_array()) drop("recognized is not a list");
      if (!last.is_array() || last.size() != 2) drop("lastPosition is not a pair");
      QList<int> recognized;
      // Every value is read and typed before the sub-lines are checked.
      for (const Json& index : recognizedJson) recognized.append(integerOf(index, "a recognized index"));
      const TokenPosition position{integerOf(last[0], "lastPosition"), integerOf(last[1], "lastPosition")};
      if (!script.isValidWindow(lines) || !script.areValidIndexes(recognized))
        drop("the recognition names sub-lines this script does not have");
      // Only mirrored: the answer matters on the side that sent the recognition.
      c->PrompterController::voiceScrollProcessRecognition(lines, recognized, position);
      break;
    }
    // Ignored without a drop.
    case E::unknown: break;
  }
}
