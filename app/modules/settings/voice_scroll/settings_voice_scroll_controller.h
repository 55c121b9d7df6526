#pragma once
// The controller of "/settings/voiceScroll": the downloaded voice languages, which one is active,
// their download and deletion, the tuning of voice scroll, and the microphone test. Every change
// goes into AppSettings.voiceScroll and is saved at once.
#include <QList>
#include <QObject>
#include <QPointer>
#include <optional>
#include <qcoro/qcorotask.h>
#include "app_export.h"
#include "core/json_util.h"
#include "globals/models/voice_language.h"
#include "globals/models/voice_scroll.h"
#include "modules/settings/voice_scroll/settings_voice_scroll_values.h"

class GlobalController;
class QColor;
class SpeechRecognizerService;

class APP_EXPORT SettingsVoiceScrollController : public QObject {
  Q_OBJECT
 public:
  static constexpr int requestDelayMs = 500;  // the progress dialog shows before the request starts

  explicit SettingsVoiceScrollController(QObject* parent = nullptr);
  ~SettingsVoiceScrollController() override;

  // Finds the application controller and the speech service, and lists the downloaded languages.
  void onInit();
  GlobalController* globalController() const;
  SpeechRecognizerService* speechRecognizerService() const;

  const QList<VoiceLanguage>& downloadedVoiceLanguages() const { return _downloaded; }
  void updateDownloadedVoiceLanguages();
  // The settings as stored (defaults without an application controller).
  const VoiceScroll& voiceScroll() const;
  bool isActive(const VoiceLanguage& language) const;
  QString displayName(const VoiceLanguage& language) const;
  // The body of the vendor's voice-language requests.
  Json getCredentials() const;

  // A language's switch: on makes it the one active language, off leaves none.
  void setLanguageActive(const QString& modelId, bool on);
  // Asks first; deleting the active language leaves none active.
  QCoro::Task<> deleteVoiceLanguage(QString modelId);
  // The vendor's offer in a dialog; a language chosen there is downloaded (after asking, when it
  // is here already).
  QCoro::Task<> showDownloadableVoiceLanguages();
  // Downloads, checks against its test recording and lists one language; it is not activated.
  QCoro::Task<> downloadVoiceLanguage(QString modelId);

  void setSliderStop(SettingsVoiceScrollValues::Slider slider, int stop);
  void setUnrecognizedLineBackgroundColor(const QColor& color);
  void setUseMicOnHost(bool on);

  // Recognizes what the microphone hears in a dialog, with the level, until the dialog closes.
  QCoro::Task<> startMicrophoneCheck();
  bool isMicrophoneCheckRunning() const { return _micRunning; }

  // Tests shorten the delay before requests.
  void setRequestDelay(int ms) { _requestDelayMs = ms; }

 Q_SIGNALS:
  // The screen rebuilds.
  void updated();
  // The text of the download's progress dialog changed.
  void downloadProgressChanged(const QString& text);
  // While the microphone test runs: the latest recognized text and level (dBFS).
  void microphoneTextChanged(const QString& text);
  void microphoneLevelChanged(double dbfs);

 private:
  VoiceScroll* _settings() const;
  QCoro::Task<> _persist(bool performUpdate);

  QPointer<GlobalController> _global;
  QPointer<SpeechRecognizerService> _speech;
  QList<VoiceLanguage> _downloaded;
  int _requestDelayMs = requestDelayMs;
  bool _micRunning = false;
};
