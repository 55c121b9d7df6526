#pragma once
// Voice scroll between a paired host and controller: each step runs on the local prompter and is
// mirrored to the peer as a VoiceScrollEventCommand; three steps wait for the peer's answer. Only
// one device listens (PrompterController::isSpeechRecognizerListener). Every wait polls every
// 100 ms, gives up after ten seconds, and ends at once when the prompter closes or the link goes.
#include <QList>
#include <QMap>
#include <QString>
#include <memory>
#include <qcoro/qcorotask.h>
#include "app_export.h"
#include "core/json_util.h"
#include "services/speech_recognizer_service.h"

class BaseCommand;
class PrompterController;

class APP_EXPORT VoiceScrollMixin {
 public:
  static constexpr int waitStepMs = 100;
  static constexpr int waitSteps = 100;

  virtual ~VoiceScrollMixin() = default;

  void handleActiveStateChanged(SpeechRecognizerActiveState state);
  void handleToggleMuteScript();
  QCoro::Task<> handleSendOrWaitReady();
  QCoro::Task<> handleToggleSpeechRecognizer(bool pausedState);
  QCoro::Task<> handleLeavingListeningState();
  QCoro::Task<> handleUpdateScreenLines(QMap<int, QString> screenLines);
  RecognitionAnswer handleProcessRecognition(const QMap<int, QString>& lines, const QList<int>& recognized,
                                             const TokenPosition& lastPosition);
  // A "voiceScrollEvent" from the peer. Throws std::invalid_argument for a frame that must be
  // dropped: a value of the wrong kind, an unknown state, sub-lines this script does not have.
  void handleVoiceScrollEvents(const Json& eventJson);

  // A new script set-up: the peer's ready from now on belongs to it, however early it comes.
  void resetReady() { sendOrWaitReadyReceived = false; }
  bool sendOrWaitReadyReceived = false;
  bool leavedListeningStateReceived = false;
  bool updatedScreenLinesReceived = false;

  // The wire form of a window: sub-line indexes as decimal text.
  static Json screenLinesJson(const QMap<int, QString>& lines);
  static QMap<int, QString> screenLinesFromJson(const Json& json);

 protected:
  virtual PrompterController* _voiceController() const = 0;
  virtual bool _voiceAsHost() const = 0;
  virtual bool _voiceLinked() const = 0;  // the host has a connection, the controller is connected
  virtual void _voiceSend(const BaseCommand& command) = 0;

 private:
  bool _voiceOn() const;
  // True when the flag was set; false when the wait ended without it.
  QCoro::Task<bool> _waitFor(bool VoiceScrollMixin::*flag, QString what);
  QCoro::Task<> _answerLeaving();
  QCoro::Task<> _answerUpdating(QMap<int, QString> lines);

  std::shared_ptr<char> _alive = std::make_shared<char>();
};
