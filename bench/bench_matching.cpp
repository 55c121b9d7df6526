// Voice matching: one recognized phrase against the window of lines on screen (10, 50 and 200
// lines out of a 10,000-line script), and the recognizer rebuilt after a match with grammars of
// 50, 500 and 5,000 words, on the stand-in engine and, with KESTRIVANE_VOSK_TEST_MODEL naming a
// model folder, on the real speech library. Each case reports p50_us and p99_us per operation.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <random>
#include <vector>
#include "services/speech_recognizer/script_match_state.h"
#include "services/speech_recognizer/script_tokenizer.h"
#include "vosk_bridge.h"

namespace {
const QStringList& vocabulary() {
  static const QStringList words = [] {
    QStringList w;
    for (const char* s : {"the", "morning", "news", "weather", "today", "will", "be", "cloudy", "with", "rain", "later",
                          "and", "our", "guest", "tells", "us", "about", "her", "new", "book", "on", "gardens",
                          "city", "council", "voted", "last", "night", "to", "open", "library", "again"})
      w << QString::fromLatin1(s);
    return w;
  }();
  return words;
}

// A script of 10,000 lines of six to ten words, the same on every run.
const QStringList& script() {
  static const QStringList lines = [] {
    std::mt19937 random(42);
    QStringList out;
    for (int i = 0; i < 10000; ++i) {
      QStringList line;
      const int n = 6 + int(random() % 5);
      for (int k = 0; k < n; ++k) line << vocabulary()[int(random() % vocabulary().size())];
      out << line.join(QLatin1Char(' '));
    }
    return out;
  }();
  return lines;
}

void reportPercentiles(benchmark::State& state, std::vector<double>& samples) {
  std::sort(samples.begin(), samples.end());
  auto at = [&](double q) { return samples[std::min(samples.size() - 1, size_t(q * double(samples.size())))]; };
  state.counters["p50_us"] = at(0.50);
  state.counters["p99_us"] = at(0.99);
}

template <typename F>
double microseconds(F f) {
  const auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
}

void BM_MatchOneResult(benchmark::State& state) {
  const int windowLines = int(state.range(0));
  ScriptTokenizer tokenizer(QStringLiteral("en"));
  ScriptMatchState match(tokenizer);
  QMap<int, QString> window;
  for (int i = 0; i < windowLines; ++i) window.insert(5000 + i, script()[5000 + i]);
  match.prepare(window, RecognitionTuning{}, QList<int>(), true);
  // Phrases that match nothing make every candidate of the window be tried: the slowest case.
  const QStringList heard = {"gardens again voted her cloudy", "library news our later tells"};
  std::vector<double> samples;
  int turn = 0;
  for (auto _ : state) {
    const QString& text = heard[turn++ % 2];
    samples.push_back(microseconds([&] { benchmark::DoNotOptimize(match.process(text)); }));
  }
  reportPercentiles(state, samples);
}
BENCHMARK(BM_MatchOneResult)->Arg(10)->Arg(50)->Arg(200);

// Letters only: digits would be spelled out into common number words.
QString letterWord(int n) {
  QString word = QStringLiteral("w");
  do {
    word += QLatin1Char(char('a' + n % 26));
    n /= 26;
  } while (n > 0);
  return word;
}

// A window whose words are all different, so that the grammar holds `words` of them.
QMap<int, QString> distinctWindow(int words) {
  QMap<int, QString> window;
  QStringList line;
  int key = 0;
  for (int i = 0; i < words; ++i) {
    line << letterWord(i);
    if (line.size() == 8 || i == words - 1) {
      window.insert(key++, line.join(QLatin1Char(' ')));
      line.clear();
    }
  }
  return window;
}

void rebuild(benchmark::State& state, VoskBridge& bridge, const std::shared_ptr<const VoskBridgeModel>& model) {
  ScriptTokenizer tokenizer(QStringLiteral("en"));
  ScriptMatchState match(tokenizer);
  match.prepare(distinctWindow(int(state.range(0))), RecognitionTuning{}, QList<int>(), true);
  std::vector<double> samples;
  for (auto _ : state) {
    samples.push_back(microseconds([&] {
      match.prepare(std::nullopt, RecognitionTuning{}, std::nullopt, std::nullopt);
      benchmark::DoNotOptimize(bridge.createRecognizer(model, match.grammarWords()));
    }));
  }
  state.counters["grammar_words"] = double(match.grammarWords().size());
  reportPercentiles(state, samples);
}

void BM_RebuildRecognizerStandIn(benchmark::State& state) {
  static QTemporaryDir folder;
  QFile(folder.filePath(QStringLiteral("standin-model"))).open(QIODevice::WriteOnly);
  static VoskBridge bridge(QStringLiteral(KESTRIVANE_VOSK_STANDIN));
  static const auto model = bridge.createModel(folder.path());
  rebuild(state, bridge, model);
}
BENCHMARK(BM_RebuildRecognizerStandIn)->Arg(50)->Arg(500)->Arg(5000);

void BM_RebuildRecognizerReal(benchmark::State& state) {
  const QString folder = qEnvironmentVariable("KESTRIVANE_VOSK_TEST_MODEL");
  if (folder.isEmpty()) {
    state.SkipWithError("no speech model: set KESTRIVANE_VOSK_TEST_MODEL to a model folder");
    for (auto _ : state) {
    }
    return;
  }
  static VoskBridge& bridge = VoskBridge::instance();
  static const auto model = bridge.createModel(folder);
  rebuild(state, bridge, model);
}
BENCHMARK(BM_RebuildRecognizerReal)->Arg(50)->Arg(500)->Arg(5000)->Iterations(5)->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK_MAIN();
