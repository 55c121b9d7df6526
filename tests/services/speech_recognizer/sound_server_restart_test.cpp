// The sound server goes away while the microphone records, and comes back: the real speech
// service, its real microphone module and a real PulseAudio server that the test stops and starts
// itself. Skipped where PulseAudio is not installed.
#include <QSignalSpy>
#include <gtest/gtest.h>
#include "services/speech_recognizer/qt_audio_recorder.h"
#include "services/speech_recognizer/sound_server.h"
#include "speech_test_support.h"
#include "translations/app_translations.h"

namespace {
using SpeechTest::failureOf;

constexpr char gone[] = "The microphone stopped: the sound server went away";

class SoundServerRestartTest : public SpeechTest::ServiceFixture {};

TEST_F(SoundServerRestartTest, AServerThatWentAwayIsReportedAndTheCheckAgreesWithTheNextStart) {
  if (!SpeechTest::SoundServer::installed()) GTEST_SKIP() << "pulseaudio and pactl are not installed";
  SpeechTest::SoundServer sound;
  if (!sound.prepare()) GTEST_SKIP() << "a sound server of this machine answers already";
  ASSERT_TRUE(sound.start());
  ASSERT_TRUE(sound.addMicrophone());
  service->setRecorder(std::make_unique<QtAudioRecorder>());
  initialize();
  const QString model = loadedModel();
  ASSERT_TRUE(TestSupport::waitUntil([this] { return service->checkInputDevices() == std::nullopt; }, 15000));
  ASSERT_EQ(failureOf(service->startAudio(model, [](const QString&) {})), "<no failure>");

  QSignalSpy ended(service.get(), &SpeechRecognizerService::microphoneEnded);
  ASSERT_TRUE(sound.stop());
  ASSERT_TRUE(ended.wait(15000) || !ended.isEmpty());
  EXPECT_EQ(ended.first().first().toString().toStdString(), gone);
  EXPECT_TRUE(TestSupport::waitUntil([this] { return service->checkInputDevices() != "Recognizer is currently active"; }));
  EXPECT_EQ(service->activeState(), SpeechRecognizerActiveState::inactive);
  EXPECT_EQ(service->checkInputDevices(), gone) << "the device list Qt kept does not pass the check";
  EXPECT_TRUE(srsLog().contains(QStringLiteral("[W] [SRS] Microphone: ") + gone)) << srsLog().join('\n').toStdString();

  // Back again: whatever Qt makes of the new server, the check and a start agree.
  ASSERT_TRUE(sound.start());
  ASSERT_TRUE(sound.addMicrophone());
  const std::optional<QString> verdict = service->checkInputDevices();
  if (verdict) {
    EXPECT_EQ(*verdict, gone);
    EXPECT_EQ(failureOf(service->startAudio(model, [](const QString&) {})), gone);
  } else {
    EXPECT_EQ(failureOf(service->startAudio(model, [](const QString&) {})), "<no failure>");
    EXPECT_EQ(service->activeState(), SpeechRecognizerActiveState::active);
    QCoro::waitFor(service->stop());
  }
}

// The user reads why in the interface's language.
TEST(SoundServerReasonTest, TheReasonIsShownInTheInterfacesLanguage) {
  const struct {
    const char* locale;
    const char* shown;
  } cases[] = {
      {"en_US", "The microphone stopped: the sound server went away. Restart the application to record again."},
      {"fr_FR", "Le microphone s'est arrêté : le serveur de son a disparu. Redémarrez l'application pour enregistrer à nouveau."},
      {"es_ES", "El micrófono se detuvo: el servidor de sonido desapareció. Reinicie la aplicación para grabar de nuevo."},
  };
  for (const auto& c : cases) {
    AppTranslations::setCurrentLocale(QLocale(QString::fromLatin1(c.locale)));
    EXPECT_EQ(SpeechRecognizerService::shownReason(QString::fromLatin1(gone)).toStdString(), c.shown) << c.locale;
  }
  AppTranslations::setCurrentLocale(std::nullopt);
}
}  // namespace
