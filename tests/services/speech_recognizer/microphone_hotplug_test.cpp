// A microphone plugged into a sound server that was already up when the application first looked:
// the real speech service, its real microphone module and a real PulseAudio server that the test
// starts and changes itself. Skipped where PulseAudio is not installed.
#include <QCoreApplication>
#include <gtest/gtest.h>
#include "services/speech_recognizer/qt_audio_recorder.h"
#include "services/speech_recognizer/sound_server.h"
#include "speech_test_support.h"

namespace {
using SpeechTest::failureOf;

class MicrophoneHotplugTest : public SpeechTest::ServiceFixture {};

TEST_F(MicrophoneHotplugTest, AMicrophoneAddedToARunningSoundServerIsFoundAtTheNextStart) {
  if (!SpeechTest::SoundServer::installed()) GTEST_SKIP() << "pulseaudio and pactl are not installed";
  SpeechTest::SoundServer sound;
  if (!sound.prepare()) GTEST_SKIP() << "a sound server of this machine answers already";
  ASSERT_TRUE(sound.start());
  service->setRecorder(std::make_unique<QtAudioRecorder>());
  initialize();
  const QString model = loadedModel();
  // The first look, and a start, with the server up and no microphone on it.
  EXPECT_EQ(service->checkInputDevices(), "Cannot detect any Audio Input Device");
  EXPECT_EQ(failureOf(service->startAudio(model, nullptr)), "Cannot detect any Audio Input Device");

  ASSERT_TRUE(sound.addMicrophone());
  EXPECT_TRUE(TestSupport::waitUntil([this] { return service->checkInputDevices() == std::nullopt; }, 15000))
      << service->checkInputDevices().value_or(QString()).toStdString();
  EXPECT_EQ(failureOf(service->startAudio(model, [](const QString&) {})), "<no failure>");
  EXPECT_EQ(service->activeState(), SpeechRecognizerActiveState::active);
  QCoro::waitFor(service->stop());
  EXPECT_EQ(service->activeState(), SpeechRecognizerActiveState::inactive);
  // The run's loop learns of the stop from an event already queued: let it end before the test does.
  for (int pass = 0; pass < 3; ++pass) QCoreApplication::processEvents();
}
}  // namespace
