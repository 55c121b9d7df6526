// The prompter controller's voice scroll: the paused start, the window of sub-lines handed to the
// recognizer, the move after each recognition, the tints and mute.
#include <QEasingCurve>
#include <QVariantAnimation>
#include <algorithm>
#include <stdexcept>
#include "core/async.h"
#include "core/utils/misc_helper.h"
#include "globals/controllers/app_logger.h"
#include "globals/controllers/global_controller.h"
#include "modules/prompter/prompter_controller.h"
#include "modules/prompter/script_layout_result.h"
#include "services/speech_recognizer/script_match_state.h"
#include "services/speech_recognizer_service.h"

namespace {
void logVoice(const QString& text, bool error = false) {
  AppLogger* logger = GlobalController::appLogger();
  if (!logger) return;
  if (error) logger->e(QStringLiteral("PrompterController voice scroll: ") + text);
  else logger->d(QStringLiteral("PrompterController voice scroll: ") + text);
}

// The ease of the scroll after a recognition: a slow start and a slow end.
QEasingCurve easeCurve() {
  QEasingCurve curve(QEasingCurve::BezierSpline);
  curve.addCubicBezierSegment(QPointF(0.25, 0.1), QPointF(0.25, 1.0), QPointF(1.0, 1.0));
  return curve;
}
}  // namespace

// A set-up with voice scroll: the script waits paused, and recognition starts as a task of its own
// once the peer (if any) is ready.
void PrompterController::_voiceSetup() {
  scriptState().isPaused = true;
  // The old run's results are indexed to the old layout: it stops now, not after the wait for the
  // peer, and a restart still under way gives up.
  ++_voiceSetups;
  if (isSpeechRecognizerListener() && _speechRecognizerService) spawn(_voiceStop());
  _voiceLines.rebuild(_layout->lines);
  _voiceStarted = false;
  spawn(_voiceStart());
}

QCoro::Task<> PrompterController::_voiceStop() {
  QPointer<SpeechRecognizerService> service = _speechRecognizerService;
  if (!service) co_return;
  try {
    co_await service->stop();
  } catch (const std::exception& e) {
    logVoice(QString::fromUtf8(e.what()), true);
  }
}

QCoro::Task<> PrompterController::_voiceStart() {
  QPointer<PrompterController> self(this);
  co_await _prompterInterface->voiceScrollSendOrWaitReady();
  if (!self || _closing || !isScriptStateReady()) co_return;
  _voiceStarted = true;
  const bool paused = scriptState().isPaused;
  co_await _prompterInterface->voiceScrollToggleSpeechRecognizer(paused);
}

// The listening device loads the active language's model and checks the microphone; a failure
// closes the prompter with its reason.
QCoro::Task<> PrompterController::_prepareVoiceScroll() {
  QPointer<PrompterController> self(this);
  QPointer<SpeechRecognizerService> service = _speechRecognizerService;
  QString error;
  try {
    if (!service) throw std::runtime_error("The speech recognizer is not available");
    const QString modelId = _voiceScroll.modelId.value_or(QString());
    const QString modelPath = co_await service->loadVoiceLanguage(modelId, SpeechRecognizerService::missingLanguage);
    if (!self || _closing) co_return;
    if (!service) throw std::runtime_error("The speech recognizer is not available");
    if (const std::optional<QString> reason = service->checkInputDevices()) throw std::runtime_error(toStd(*reason));
    _speechRecognizerModelPath = modelPath;
    _recognizerStateWatch = connect(service, &SpeechRecognizerService::activeStateChanged, this,
                                    [this](SpeechRecognizerActiveState state) {
                                      if (!_closing) _prompterInterface->voiceScrollActiveStateChanged(state);
                                    });
  } catch (const std::exception& e) {
    error = QStringLiteral("Voice Scroll: Exception: ") + QString::fromUtf8(e.what());
  }
  if (!self || _closing) co_return;
  if (!error.isEmpty()) {
    logVoice(error, true);
    _errorText = error;
    _prompterInterface->processInput(*InputRegistry::defaultCloseCommand(), std::nullopt);
    co_return;
  }
  _voiceReady = true;
  // A start that ran before the model was in memory showed the window without listening.
  if (_voiceStarted && isScriptStateReady()) {
    const bool paused = scriptState().isPaused;
    co_await _prompterInterface->voiceScrollToggleSpeechRecognizer(paused);
  }
}

QCoro::Task<> PrompterController::_voiceClose() {
  QPointer<PrompterController> self(this);
  if (_voiceAnimation) _voiceAnimation->stop();
  QPointer<SpeechRecognizerService> service = _speechRecognizerService;
  if (isSpeechRecognizerListener()) {
    disconnect(_recognizerStateWatch);
    if (service) {
      try {
        co_await service->stop();
      } catch (const std::exception& e) {
        logVoice(QString::fromUtf8(e.what()), true);
      }
    }
  }
  if (service) service->setMuted(false);
}

// Only one restart runs at a time: a toggle that arrives meanwhile has set the pause it asks for,
// and the running one starts over from it.
QCoro::Task<> PrompterController::voiceScrollToggleSpeechRecognizer(bool pausedState) {
  if (!isSpeechRecognizerListener() || _closing || !isScriptStateReady()) co_return;
  ScriptState& state = scriptState();
  if (state.isPaused != pausedState) {
    state.isPaused = pausedState;
    updateMarkDirty({PrompterUpdateIds::togglePauseButton});
  }
  if (_voiceToggleRunning) {
    _voiceToggleAgain = true;
    co_return;
  }
  QPointer<PrompterController> self(this);
  _voiceToggleRunning = true;
  do {
    _voiceToggleAgain = false;
    co_await _voiceToggleOnce();
    if (!self) co_return;
  } while (_voiceToggleAgain && !_closing);
  _voiceToggleRunning = false;
}

QCoro::Task<> PrompterController::_voiceToggleOnce() {
  QPointer<PrompterController> self(this);
  QPointer<SpeechRecognizerService> service = _speechRecognizerService;
  // A set-up meanwhile makes this restart stale: the set-up starts its own once the peer is ready.
  const int setup = _voiceSetups;
  auto superseded = [&] { return !self || _closing || setup != _voiceSetups; };
  auto stale = [&] { return superseded() || _voiceToggleAgain || !isScriptStateReady(); };
  if (service) {
    try {
      co_await service->stop();
    } catch (const std::exception& e) {
      if (self) logVoice(QString::fromUtf8(e.what()), true);
    }
  }
  if (stale() || _voiceLines.isEmpty()) co_return;
  co_await _prompterInterface->voiceScrollLeavingListeningState();
  if (stale() || !scriptState().isPaused) co_return;
  for (int steps = 0; !isScrollViewAttached(); ++steps) {
    if (steps >= voiceWaitSteps) {
      logVoice(QStringLiteral("the scroll view did not attach; recognition stays off"));
      co_return;
    }
    co_await delay(voiceWaitStepMs);
    if (stale()) co_return;
  }
  QMap<int, QString> window = _voiceLines.windowAt(scriptState().pos, viewport());
  if (window.isEmpty()) co_return;
  co_await _prompterInterface->voiceScrollUpdateScreenLines(window);
  if (stale() || !_voiceReady || !service) co_return;

  const QString modelPath = _speechRecognizerModelPath;
  QMap<int, QString> screenLines = _voiceLines.screenLines();
  OnRecognized onRecognized = [self](const QMap<int, QString>& lines, const QList<int>& recognized,
                                     const TokenPosition& position) -> RecognitionAnswer {
    if (!self || self->_closing) return {};
    return self->_prompterInterface->voiceScrollProcessRecognition(lines, recognized, position);
  };
  const RecognitionTuning tuning = RecognitionTuning::fromVoiceScroll(_voiceScroll);
  QString failure;
  try {
    co_await service->startScript(modelPath, std::move(screenLines), std::move(onRecognized), tuning);
  } catch (const std::exception& e) {
    failure = QString::fromUtf8(e.what());
  }
  // Closed or superseded while the microphone started: it must not stay on.
  if (superseded()) {
    if (service && failure.isEmpty()) co_await service->stop();
    co_return;
  }
  if (!failure.isEmpty() && !_voiceToggleAgain) {
    logVoice(failure, true);
    MiscHelper::showSnackbar(QStringLiteral("Voice Scroll: ") + SpeechRecognizerService::shownReason(failure), MiscHelperSnackbarTypes::error);
  }
}

QCoro::Task<> PrompterController::voiceScrollLeavingListeningState() {
  _rebuildTextLines(_voiceLines.clear());
  co_return;
}

QCoro::Task<> PrompterController::voiceScrollUpdateScreenLines(QMap<int, QString> screenLines) {
  _rebuildTextLines(_voiceLines.setScreenLines(std::move(screenLines)));
  co_return;
}

RecognitionAnswer PrompterController::voiceScrollProcessRecognition(const QMap<int, QString>& screenLines,
                                                                    const QList<int>& recognized,
                                                                    const TokenPosition& lastPosition) {
  if (_closing || !isScriptStateReady() || _voiceLines.isEmpty()) return {};
  ScriptState& state = scriptState();
  const double threshold = _voiceScroll.startScrollAfterTextRecognizedPercentage / 100.0;
  auto advance = [this, &state](double height) {
    state.pos += height;
    _engine.adjustLowerPos(state, viewport());
    _animateToPosition(state.pos);
    return state.pos;
  };
  const VoiceScrollLines::Processed processed =
      _voiceLines.process(screenLines, recognized, lastPosition.lineKey, threshold, viewport(), advance);
  _rebuildTextLines(processed.changedLines);
  if (!processed.moved) return {};
  return {processed.window, processed.recognized, processed.reset};
}

void PrompterController::voiceScrollActiveStateChanged(SpeechRecognizerActiveState state) {
  _recognizerState = state;
  updateMarkDirty({PrompterUpdateIds::voiceScrollButton});
}

void PrompterController::voiceScrollToggleMuteScript() {
  _voiceMuted = !_voiceMuted;
  if (_speechRecognizerService) _speechRecognizerService->setMuted(_voiceMuted);
  updateMarkDirty({PrompterUpdateIds::voiceScrollButton});
}

void PrompterController::toggleMuteSpeechRecognizer() {
  if (!_closing && isSpeechRecognizerActivated()) _prompterInterface->voiceScrollToggleMuteScript();
}

bool PrompterController::isVoiceAnimating() const {
  return _voiceAnimation && _voiceAnimation->state() == QAbstractAnimation::Running;
}

void PrompterController::_jumpView(double pos) {
  _shownPos = pos;
  if (_jump) _jump(pos);
}

void PrompterController::_animateToPosition(double pos) {
  if (!isScrollViewAttached()) return;
  if (!_voiceAnimation) {
    _voiceAnimation = new QVariantAnimation(this);
    _voiceAnimation->setEasingCurve(easeCurve());
    connect(_voiceAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
      if (_closing || !isScriptStateReady() || !isScrollViewAttached()) return;
      _jumpView(value.toDouble());
      _engine.calculateTimeProgress(scriptState());
      updateMarkDirty({PrompterUpdateIds::progressIndicator});
    });
  }
  // A move that comes while one runs goes on from where the view stands.
  _voiceAnimation->stop();
  _voiceAnimation->setDuration(std::max(1, _voiceScroll.scrollAnimationDurationMs));
  _voiceAnimation->setStartValue(_shownPos);
  _voiceAnimation->setEndValue(pos);
  _voiceAnimation->start();
}

void PrompterController::_rebuildTextLines(const std::set<int>& lineIndexes) {
  if (lineIndexes.empty()) return;
  QStringList ids;
  for (const int line : lineIndexes) ids << PrompterUpdateIds::textLine(line);
  updateMarkDirty(ids);
}
