// Resident memory over a long reading: 10,000 matches of a script run on the stand-in engine, each
// replacing the run's recognizer, through the real speech service and a microphone the program
// speaks into. Prints the resident size after the first 100 matches and after the last, and the
// growth between them, which stays within 5 MB when every replaced recognizer is freed.
// KESTRIVANE_BENCH_VOICE_MATCHES sets the number of matches (10,000 by default).
#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include "bench_main.h"
#include "bench_measure.h"
#include "globals/controllers/app_profile.h"
#include "globals/controllers/global_controller.h"
#include "services/speech_recognizer/fake_recorder.h"
#include "services/speech_recognizer_service.h"
#include "vosk_bridge.h"

namespace {
void BM_ResidentMemoryOverManyMatches(benchmark::State& state) {
  const int matches = qEnvironmentVariableIntValue("KESTRIVANE_BENCH_VOICE_MATCHES") > 0
                          ? qEnvironmentVariableIntValue("KESTRIVANE_BENCH_VOICE_MATCHES")
                          : 10000;
  QTemporaryDir home;
  qputenv("HOME", home.path().toUtf8());
  VoskBridge::setLibraryPathForTesting(QStringLiteral(KESTRIVANE_VOSK_STANDIN));
  AppProfile::Inputs in;
  in.profileSetting = QStringLiteral("voice");
  GlobalController::setAppProfile(std::make_unique<AppProfile>(AppProfile::build(in, {})));
  SpeechRecognizerService service(nullptr);
  auto recorder = std::make_unique<SpeechTest::FakeRecorder>();
  SpeechTest::FakeRecorder* microphone = recorder.get();
  service.setRecorder(std::move(recorder));
  service.setLoopStartDelay(0);
  QCoro::waitFor(service.initialize());
  const QString model = QDir(service.basePath()).filePath(QStringLiteral("SRSModel-en-1.0/model"));
  QDir().mkpath(model);
  QFile(QDir(model).filePath(QStringLiteral("standin-model"))).open(QIODevice::WriteOnly);
  QCoro::waitFor(service.createModel(model, QStringLiteral("en")));

  // The same three lines again after every match, so that each phrase matches afresh.
  const QMap<int, QString> window = {{0, "alpha bravo charlie"}, {1, "delta echo foxtrot"}, {2, "golf hotel india"}};
  int heard = 0;
  OnRecognized onRecognized = [&heard, window](const QMap<int, QString>&, const QList<int>&, const TokenPosition&) {
    ++heard;
    return RecognitionAnswer{window, QList<int>(), true};
  };
  double after100 = 0, atEnd = 0;
  for (auto _ : state) {
    QCoro::waitFor(service.startScript(model, window, onRecognized));
    for (int i = 1; i <= matches; ++i) {
      microphone->say("final:alpha bravo charlie");
      if (!waitFor([&] { return heard >= i; }, 10000)) {
        state.SkipWithError("a match did not come");
        break;
      }
      if (i == 100) after100 = residentNowMb();
    }
    atEnd = residentNowMb();
    QCoro::waitFor(service.stop());
  }
  state.counters["matches"] = double(heard);
  state.counters["rss_after_100_mb"] = after100;
  state.counters["rss_at_end_mb"] = atEnd;
  state.counters["growth_mb"] = atEnd - after100;
  std::printf("resident memory: %.1f MB after 100 matches, %.1f MB after %d, growth %.2f MB\n", after100, atEnd, heard,
              atEnd - after100);
}
BENCHMARK(BM_ResidentMemoryOverManyMatches)->Iterations(1)->Unit(benchmark::kSecond);
}  // namespace

KESTRIVANE_BENCHMARK_MAIN()
