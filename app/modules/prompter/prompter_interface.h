#pragma once
// What the prompter does through its role: the stand-alone prompter runs everything itself; a
// host and a controller of a paired run forward parts of it to the peer.
#include <QList>
#include <QMap>
#include <QStringList>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>
#include "app_export.h"
#include "core/json_util.h"
#include "globals/models/base_command.h"
#include "services/speech_recognizer_service.h"

class ScriptState;

class APP_EXPORT PrompterInterface {
 public:
  virtual ~PrompterInterface() = default;

  // Looks command up in the input registry and runs its action when allowPerformLocally (none:
  // every action) lets it. Answers the action that ran.
  virtual std::optional<PrompterActions> processInput(const BaseCommand& command,
                                                      const std::optional<QList<PrompterActions>>& allowPerformLocally) = 0;
  virtual void toScript(int index) = 0;
  virtual void jumpToPosition(double pos) = 0;
  virtual void syncTickValues(bool isPaused, int speedIndex, bool isMoveDownward, double pos) = 0;
  virtual void onScreenResized(std::function<void()> callback) = 0;
  virtual void cleanup() = 0;
  // Rebuilds the whole screen (no identifiers) or only the parts with the given identifiers.
  virtual void updateMarkDirty(const QStringList& ids = {}) = 0;
  virtual void configure() = 0;
  // Lays out a script; a controller passes its host's set-up result. Answers false when it failed
  // (the prompter is then closing with an error).
  virtual bool setupScript(int scriptIndex, const std::optional<Json>& hostResult = std::nullopt) = 0;

  // Voice-scroll steps. Stand-alone they run on this prompter; a paired role also runs them on or
  // asks them of the peer. Those that wait end when the prompter closes.
  virtual void voiceScrollActiveStateChanged(SpeechRecognizerActiveState state) = 0;
  virtual void voiceScrollToggleMuteScript() = 0;
  virtual QCoro::Task<> voiceScrollSendOrWaitReady() = 0;
  // Stops recognition and, when the script stays paused, starts it again on the lines on screen.
  virtual QCoro::Task<> voiceScrollToggleSpeechRecognizer(bool pausedState) = 0;
  virtual QCoro::Task<> voiceScrollLeavingListeningState() = 0;
  virtual QCoro::Task<> voiceScrollUpdateScreenLines(QMap<int, QString> screenLines) = 0;
  // The recognizer's callback after a match; empty when the position did not move.
  virtual RecognitionAnswer voiceScrollProcessRecognition(const QMap<int, QString>& screenLines,
                                                          const QList<int>& recognized,
                                                          const TokenPosition& lastPosition) = 0;

  // The active script's state, which must exist (see isScriptStateReady).
  virtual ScriptState& scriptState() = 0;
  virtual bool isScriptStateReady() const = 0;
  virtual int activeScriptIndex() const = 0;
  virtual ConfigureStates configureState() const = 0;
  virtual void setConfigureState(ConfigureStates state) = 0;
};
