// The real speech library listening to real speech: a known sentence spoken by espeak-ng, made
// 16 kHz mono PCM by sox, fed to a script run in microphone-sized chunks. Needs a speech model
// (English): the build or test setting KESTRIVANE_VOSK_TEST_MODEL names its folder.
#include <QProcess>
#include <QStandardPaths>
#include "speech_test_support.h"

using SpeechTest::ServiceFixture;

namespace {
class SpeechModelTest : public ServiceFixture {};

bool run(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

TEST_F(SpeechModelTest, TheMatcherFollowsASpokenSentence) {
  const QString model = qEnvironmentVariable("KESTRIVANE_VOSK_TEST_MODEL");
  if (model.isEmpty()) GTEST_SKIP() << "no speech model: set KESTRIVANE_VOSK_TEST_MODEL to an English model folder";
  for (const char* tool : {"espeak-ng", "sox"})
    if (QStandardPaths::findExecutable(tool).isEmpty()) GTEST_SKIP() << tool << " is not installed (scripts/deps)";

  VoskBridge::setLibraryPathForTesting(std::nullopt);  // the build's own speech library
  initialize();
  const QString wav = home.filePath("spoken.wav"), raw = home.filePath("spoken.raw");
  const QString sentence = "the weather today will be cloudy with rain later in the evening";
  ASSERT_TRUE(run("espeak-ng", {"-v", "en-us", "-s", "130", "-w", wav, sentence}));
  ASSERT_TRUE(run("sox", {wav, "-r", "16000", "-c", "1", "-b", "16", "-e", "signed-integer", raw}));
  const QByteArray pcm = TestSupport::readFile(raw) + QByteArray(32000, '\0');  // a second of silence ends it

  QCoro::waitFor(service->createModel(model, "en"));
  QList<TokenPosition> positions;
  const QMap<int, QString> window = {{10, "The weather today"}, {11, "will be cloudy"}, {12, "with rain later"}, {13, "in the evening."}};
  QCoro::waitFor(service->startScript(model, window, [&](const QMap<int, QString>&, const QList<int>&, const TokenPosition& p) {
    positions << p;
    return RecognitionAnswer{};
  }));
  for (qsizetype at = 0; at < pcm.size(); at += 8000) recorder->say(pcm.mid(at, 8000));
  EXPECT_TRUE(QTest::qWaitFor([&] { return !positions.isEmpty() && positions.last().lineKey >= 12; }, 30000))
      << srsLog().join('\n').toStdString();
  QCoro::waitFor(service->stop());
}
}  // namespace
