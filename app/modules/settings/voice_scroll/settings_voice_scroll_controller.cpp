/*
 * Backs the voice-scroll settings route. It reads and writes the live appSettings.voiceScroll of
 * GlobalController, and it uses SpeechRecognizerService to list, download, delete and test voice
 * languages. onInit looks up both services and fills the downloaded list. When the controller is
 * missing, reads fall back to a default VoiceScroll and the set methods return without effect.
 * Changes are saved through _persist and followed by the updated signal. The coroutines check a
 * QPointer to the controller after their awaits, because the route can close while a dialog or
 * request is still pending.
 */
#include "modules/settings/voice_scroll/settings_voice_scroll_controller.h"

#include <QColor>
#include <QLabel>
#include <algorithm>
#include "core/async.h"
#include "core/service_registry.h"
#include "core/utils/download_cancel.h"
#include "core/utils/misc_helper.h"
#include "globals/controllers/app_logger.h"
#include "globals/controllers/app_profile.h"
#include "globals/controllers/global_controller.h"
#include "modules/settings/voice_scroll/widgets/microphone_check_view.h"
#include "modules/settings/voice_scroll/widgets/voice_language_offer_list.h"
#include "services/speech_recognizer_service.h"
#include "translations/app_translations.h"

namespace V = SettingsVoiceScrollValues;

namespace {
void showError(const QString& message) { MiscHelper::showSnackbar(message, MiscHelperSnackbarTypes::error); }

// The method name becomes a prefix. For example, "downloadVoiceLanguage" gives
// "SettingsVoiceScrollController.downloadVoiceLanguage: <message>". Nothing is logged when there
// is no logger.
void logError(const QString& where, const QString& message) {
  if (AppLogger* logger = GlobalController::appLogger())
    logger->e(QStringLiteral("SettingsVoiceScrollController.") + where + QStringLiteral(": ") + message);
}

// A default VoiceScroll, built once. voiceScroll() returns it when there is no controller, so
// callers always get a reference.
const VoiceScroll& defaults() {
  static const VoiceScroll settings;
  return settings;
}
}  // namespace

SettingsVoiceScrollController::SettingsVoiceScrollController(QObject* parent) : QObject(parent) {}

SettingsVoiceScrollController::~SettingsVoiceScrollController() = default;

// Either service may be absent. The first list load also emits updated.
void SettingsVoiceScrollController::onInit() {
  _global = ServiceRegistry::instance().tryFind<GlobalController>();
  _speech = ServiceRegistry::instance().tryFind<SpeechRecognizerService>();
  updateDownloadedVoiceLanguages();
}

GlobalController* SettingsVoiceScrollController::globalController() const { return _global; }
SpeechRecognizerService* SettingsVoiceScrollController::speechRecognizerService() const { return _speech; }

// Without a service the list is empty. Settings are saved only when the service has dropped an
// active language whose folder vanished. updated is emitted in every case so views redraw.
void SettingsVoiceScrollController::updateDownloadedVoiceLanguages() {
  _downloaded = _speech ? _speech->getVoiceLanguages() : QList<VoiceLanguage>();
  // The list and the active language agree: one whose folder went is active no more.
  if (_speech && _speech->clearVanishedActiveLanguage()) spawn(_persist(true));
  Q_EMIT updated();
}

// Points into the controller's own settings, so writes through it change them directly. It is null
// without a controller, and then every set method returns early.
VoiceScroll* SettingsVoiceScrollController::_settings() const { return _global ? &_global->appSettings.voiceScroll : nullptr; }

const VoiceScroll& SettingsVoiceScrollController::voiceScroll() const {
  const VoiceScroll* settings = _settings();
  return settings ? *settings : defaults();
}

// An unset modelId equals no QString, so with no active language nothing counts as active.
bool SettingsVoiceScrollController::isActive(const VoiceLanguage& language) const {
  return voiceScroll().modelId == language.modelId;
}

QString SettingsVoiceScrollController::displayName(const VoiceLanguage& language) const {
  return _speech ? _speech->getVoiceLanguageFriendlyName(language.modelId) : language.modelId;
}

// Body sent with every voice-language fetch and download. It holds the profile mode name (main
// when no profile is loaded) and the device info, which is an empty object without a controller.
Json SettingsVoiceScrollController::getCredentials() const {
  Json body = Json::object();
  body["profileMode"] = toStd(profileModeName(GlobalController::hasAppProfile() ? GlobalController::appProfile().profileMode
                                                                              : ProfileModes::main));
  body["deviceInfo"] = _global ? _global->deviceInfo() : Json::object();
  return body;
}

// Without a controller this completes at once. Language changes pass true; the slider, colour and
// microphone setters pass false.
QCoro::Task<> SettingsVoiceScrollController::_persist(bool performUpdate) {
  if (_global) co_await _global->persistAppSettings(performUpdate);
}

// Turning a language on replaces any other active one. Turning one off clears the setting only if
// it is the active one. Either way the settings are saved and updated is emitted.
void SettingsVoiceScrollController::setLanguageActive(const QString& modelId, bool on) {
  VoiceScroll* settings = _settings();
  if (!settings) return;
  if (on) settings->modelId = modelId;
  else if (settings->modelId == modelId) settings->modelId.reset();
  // The settings screen's label of the active language follows.
  spawn(_persist(true));
  Q_EMIT updated();
}

QCoro::Task<> SettingsVoiceScrollController::deleteVoiceLanguage(QString modelId) {
  QPointer<SettingsVoiceScrollController> self(this);
  QString question = tr_(QStringLiteral("voiceScrollVoiceLanguageDeleteConfirm"));
  // A refusal, or a dialog closed without an answer (nullopt), stops before anything is deleted.
  const std::optional<bool> confirmed = co_await MiscHelper::showConfirmDialog(std::move(question));
  if (!self || !confirmed.value_or(false) || !_speech) co_return;
  QPointer<SpeechRecognizerService> speech = _speech;
  co_await speech->deleteVoiceLanguage(modelId);
  if (!self) co_return;
  VoiceScroll* settings = _settings();
  // A deleted language cannot stay active, so it is cleared and saved before the list is
  // refreshed.
  if (settings && settings->modelId == modelId) {
    settings->modelId.reset();
    co_await _persist(true);
    if (!self) co_return;
  }
  updateDownloadedVoiceLanguages();
}

QCoro::Task<> SettingsVoiceScrollController::showDownloadableVoiceLanguages() {
  QPointer<SettingsVoiceScrollController> self(this);
  QPointer<SpeechRecognizerService> speech = _speech;
  // A build without a vendor service has nothing to ask: it says so at once.
  if (speech && !speech->canDownload()) {
    QString error;
    std::function<void(const QString&)> onError = [&error](const QString& e) { error = e; };
    std::function<void(const QList<VoiceLanguage>&)> none = [](const QList<VoiceLanguage>&) {};
    Json body = getCredentials();
    co_await speech->fetchVoiceLanguages(std::move(body), std::move(onError), std::move(none));
    if (self) showError(error);
    co_return;
  }
  const PromptHandle progress;
  // Spawned rather than awaited, so the request runs while the dialog shows. The handle lets
  // closeDialog end it later.
  spawn(MiscHelper::showProgressDialog(std::nullopt, nullptr, progress));
  co_await delay(_requestDelayMs);
  QString error;
  std::optional<QList<VoiceLanguage>> offered;
  if (speech && self) {
    std::function<void(const QString&)> onError = [&error](const QString& e) { error = e; };
    std::function<void(const QList<VoiceLanguage>&)> onSuccess = [&offered](const QList<VoiceLanguage>& l) { offered = l; };
    Json body = getCredentials();
    co_await speech->fetchVoiceLanguages(std::move(body), std::move(onError), std::move(onSuccess));
  } else {
    error = QStringLiteral("The speech recognizer is not available");
  }
  // Closed whatever the outcome, even when the controller is gone, before the result is looked at.
  MiscHelper::closeDialog(progress);
  if (!self) co_return;
  // A failed fetch leaves offered unset. A successful fetch that returns an empty list still opens
  // the chooser.
  if (!offered) {
    logError(QStringLiteral("showDownloadableVoiceLanguages"), error);
    showError(error);
    co_return;
  }

  // A download button closes the dialog with its language.
  const PromptHandle chooser;
  auto* list = new VoiceLanguageOfferList(
      *offered, [this](const VoiceLanguage& l) { return displayName(l); },
      [chooser](const QString& modelId) { MiscHelper::closeDialog(chooser, QVariant(modelId)); });
  QString title = tr_(QStringLiteral("voiceScrollVoiceLanguageDownloadPopupTitle"));
  const PromptResult chosen = co_await MiscHelper::showCustomDialog(list, std::move(title), true, {}, std::nullopt,
                                                                    std::nullopt, {}, chooser);
  // A dialog dismissed without a choice, or closed with a non-string result, ends the flow here.
  if (!self || !chosen || chosen->typeId() != QMetaType::QString) co_return;
  const QString modelId = chosen->toString();
  // Only a modelId that was among the offered languages is downloaded.
  if (std::none_of(offered->cbegin(), offered->cend(), [&](const VoiceLanguage& l) { return l.modelId == modelId; }))
    co_return;
  // A language already on the downloaded list needs a second confirmation before it is fetched
  // again.
  const bool here = std::any_of(_downloaded.cbegin(), _downloaded.cend(),
                                [&](const VoiceLanguage& l) { return l.modelId == modelId; });
  if (here) {
    QString question = tr_(QStringLiteral("voiceScrollVoiceLanguageRedownloadConfirm"));
    const std::optional<bool> again = co_await MiscHelper::showConfirmDialog(std::move(question));
    if (!self || !again.value_or(false)) co_return;
  }
  co_await downloadVoiceLanguage(modelId);
}

QCoro::Task<> SettingsVoiceScrollController::downloadVoiceLanguage(QString modelId) {
  QPointer<SettingsVoiceScrollController> self(this);
  QPointer<SpeechRecognizerService> speech = _speech;
  const PromptHandle progress;
  auto* text = new QLabel(tr_(QStringLiteral("labelPleaseWait")));
  text->setObjectName(QStringLiteral("voiceScrollDownloadProgress"));
  QPointer<QLabel> shown = text;
  // The dialog's Cancel (or Escape) ends the download, and so does the screen going.
  DownloadCancel cancel;
  // cancel lives in this coroutine's frame. The dialog task may outlive it, so it holds a QPointer
  // and cancels only while the token still exists.
  QPointer<DownloadCancel> cancelling = &cancel;
  // Runs the progress dialog as its own task. Once that dialog closes, by Cancel, Escape or the
  // closeDialog below, the task cancels the token.
  auto dialog = [](QLabel* content, PromptHandle handle, QPointer<DownloadCancel> cancel) -> QCoro::Task<> {
    std::optional<QString> text;  // the content shows it; named: this compiler destroys some temporaries of a co_await twice
    std::optional<QString> textCancel = tr_(QStringLiteral("cancel"));
    co_await MiscHelper::showProgressDialog(text, content, handle, textCancel);
    if (cancel) cancel->cancel();
  };
  spawn(dialog(text, progress, cancelling));
  co_await delay(_requestDelayMs);
  QString error;
  bool done = false;
  if (cancel.isCancelled()) {
    // Cancelled before anything was asked.
  } else if (speech && self) {
    std::function<void(const QString&)> onError = [&error](const QString& e) { error = e; };
    // Captures QPointers, so a progress report that comes after the label or the controller is
    // gone does nothing. Each percentage goes to both the dialog label and
    // downloadProgressChanged.
    std::function<void(const QString&)> onProgress = [self, shown](const QString& percent) {
      const QString line = V::downloadProgressText(percent);
      if (shown) shown->setText(line);
      if (self) Q_EMIT self->downloadProgressChanged(line);
    };
    Json body = getCredentials();
    // The service checks the language against its test recording before it puts it in place; a
    // language that fails is not kept and its reason comes as the error.
    DownloadCancel* token = &cancel;
    done = co_await speech->downloadVoiceLanguage(std::move(body), modelId, std::move(onError), std::move(onProgress), token);
  } else {
    error = QStringLiteral("The speech recognizer is not available");
  }
  // Read before the dialog is closed, because the dialog task cancels the token once its dialog
  // closes. Read afterwards, a finished download would look cancelled.
  const bool cancelled = cancel.isCancelled();
  MiscHelper::closeDialog(progress);
  // A cancelled download shows no error and leaves the list unchanged.
  if (!self || cancelled) co_return;
  if (!done) {
    // An empty error gets the generic translated text, so the snackbar is never blank.
    if (error.isEmpty()) error = tr_(QStringLiteral("error"));
    logError(QStringLiteral("downloadVoiceLanguage"), error);
    showError(error);
    co_return;
  }
  updateDownloadedVoiceLanguages();
}

void SettingsVoiceScrollController::setSliderStop(V::Slider slider, int stop) {
  VoiceScroll* settings = _settings();
  if (!settings) return;
  V::applyStop(*settings, slider, stop);
  spawn(_persist(false));
  Q_EMIT updated();
}

// An invalid colour is ignored. A valid one is stored as its RGBA value, alpha included.
void SettingsVoiceScrollController::setUnrecognizedLineBackgroundColor(const QColor& color) {
  VoiceScroll* settings = _settings();
  if (!settings || !color.isValid()) return;
  settings->unrecognizedLineBackgroundColor = color.rgba();
  spawn(_persist(false));
  Q_EMIT updated();
}

void SettingsVoiceScrollController::setUseMicOnHost(bool on) {
  VoiceScroll* settings = _settings();
  if (!settings) return;
  settings->useMicOnHost = on;
  spawn(_persist(false));
  Q_EMIT updated();
}

QCoro::Task<> SettingsVoiceScrollController::startMicrophoneCheck() {
  // One check at a time. _micRunning is set once the device check passes, and cleared on failure
  // or when the dialog closes.
  if (_micRunning) co_return;
  QPointer<SettingsVoiceScrollController> self(this);
  QPointer<SpeechRecognizerService> speech = _speech;
  // Copied now, so a change of the active language during the awaits below does not change which
  // one is loaded.
  const std::optional<QString> active = voiceScroll().modelId;
  if (!active) {
    showError(tr_(QStringLiteral(" voiceScrollRecognitionTestNoVoiceLanguage")));
    co_return;
  }
  if (!speech) {
    showError(QStringLiteral("The speech recognizer is not available"));
    co_return;
  }
  // When the device check gives a reason, no recording is tried. _micRunning is not yet set, so
  // the check can be started again.
  if (const std::optional<QString> reason = speech->checkInputDevices()) {
    showError(SpeechRecognizerService::shownReason(*reason));
    co_return;
  }
  _micRunning = true;
  // Past the device check a failure still tells the user why nothing opens.
  QString failure;
  auto* view = new MicrophoneCheckView;
  QPointer<MicrophoneCheckView> shown = view;
  // The level and end-of-stream connections are made before the model loads, so the view is fed
  // from the start. Both are kept so they can be cut when the check ends.
  const QMetaObject::Connection level = connect(speech, &SpeechRecognizerService::amplitudeChanged, this, [this, shown](double dbfs) {
    if (shown) shown->setLevel(dbfs);
    Q_EMIT microphoneLevelChanged(dbfs);
  });
  // A stream that ends by itself leaves the dialog open: it shows the microphone stopped, and why.
  const QMetaObject::Connection ended = connect(speech, &SpeechRecognizerService::microphoneEnded, this, [shown](const QString& reason) {
    if (shown) shown->setStopped(SpeechRecognizerService::shownReason(reason));
  });
  try {
    const QString modelId = *active;
    const QString modelPath = co_await speech->loadVoiceLanguage(modelId);
    // Thrown inside the try, so a controller or service lost while the model loads is handled like
    // any other failure.
    if (!self || !speech) throw std::runtime_error("The microphone check has closed");
    std::function<void(const QString&)> onText = [self, shown](const QString& text) {
      if (shown) shown->setRecognizedText(text);
      if (self) Q_EMIT self->microphoneTextChanged(text);
    };
    co_await speech->startAudio(modelPath, std::move(onText));
  } catch (const std::exception& e) {
    failure = QString::fromUtf8(e.what());
  }
  if (!failure.isEmpty()) {
    // The view was never shown, so it is deleted here. The connections are cut first, so the
    // service no longer feeds it.
    disconnect(level);
    disconnect(ended);
    delete view;
    if (!self) co_return;
    _micRunning = false;
    logError(QStringLiteral("startMicrophoneCheck"), failure);
    showError(SpeechRecognizerService::shownReason(failure));
    // A language whose folder went is off the list now.
    updateDownloadedVoiceLanguages();
    co_return;
  }
  // The audio started but the controller is gone, so recording is stopped instead of a dialog
  // being shown.
  if (!self) {
    if (speech) co_await speech->stop();
    co_return;
  }
  QString ok = tr_(QStringLiteral("ok"));
  // The OK button closes the dialog. The view becomes its content.
  co_await MiscHelper::showCustomDialog(view, std::nullopt, true, {}, std::nullopt, std::move(ok),
                                        [](PromptContext& context) { context.close(); });
  // However the dialog closed, recording ends with it.
  if (self) {
    disconnect(level);
    disconnect(ended);
    _micRunning = false;
  }
  if (speech) {
    // A failure to stop is logged but not shown.
    try {
      co_await speech->stop();
    } catch (const std::exception& e) {
      logError(QStringLiteral("startMicrophoneCheck"), QString::fromUtf8(e.what()));
    }
  }
}
