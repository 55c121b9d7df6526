// Reading and writing a native document of about 1 MB, and of 10 MB in two shapes. The write after an
// edit (the usual Save) is printed against the write of the unedited document, its floor.
#include <benchmark/benchmark.h>
#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QElapsedTimer>
#include <QTextCursor>
#include <QTextDocument>
#include <cstdio>
#include <map>
#include <memory>
#include "globals/models/bookmark_embed.h"
#include "globals/models/properties.h"
#include "globals/models/universal_document.h"
#include "globals/models/universal_script.h"

namespace {
// 1 MiB. Each pass adds a whole script of 400 lines, so the file ends somewhat past this size.
constexpr qsizetype targetBytes = 1 << 20;

// Scripts of plain and formatted runs with a bookmark now and then, until the file is about 1 MB.
QByteArray generatedFile() {
  auto doc = UniversalDocument::empty(Properties::defaults());
  static const char* words[] = {"evening", "news", "river", "weather", "council", "warning", "market", "bridge"};
  int n = 0;
  // Serializes the whole document on each pass to measure it, so building gets slower as scripts
  // are added.
  while (doc->toText().size() < targetBytes) {
    Json ops = Json::array();
    for (int line = 0; line < 400; ++line, ++n) {
      if (line % 50 == 0) {
        ops.push_back(Json{{"insert", BookmarkEmbed::blockEmbed(QStringLiteral("Mark %1").arg(n), std::nullopt)}});
      } else {
        std::string text;
        // Eight words picked by (n * 7 + w * 3) % 8: for n = 1, w = 0 gives 7, "bridge", and w = 1
        // gives 10 % 8 = 2, "river".
        for (int w = 0; w < 8; ++w) text += std::string(w ? " " : "") + words[(n * 7 + w * 3) % 8];
        ops.push_back(Json{{"insert", text + " "}});
        ops.push_back(Json{{"insert", "stress"}, {"attributes", Json{{"bold", true}, {"color", "#e53935"}}}});
      }
      // Every tenth line, the bookmark lines among them, ends with a centred newline.
      ops.push_back(line % 10 == 0 ? Json{{"insert", "\n"}, {"attributes", Json{{"align", "center"}}}}
                                   : Json{{"insert", "\n"}});
    }
    doc->addScript(dumpJson(ops))->properties->setPrompterFontSize(72.0);
  }
  return doc->toText();
}

const QByteArray& file() {
  // Built once at first use and shared by load and save, so generating it never falls inside a
  // timed loop.
  static const QByteArray bytes = generatedFile();
  return bytes;
}

void BM_DocumentLoad(benchmark::State& state) {
  const QByteArray& bytes = file();
  for (auto _ : state) {
    auto doc = UniversalDocument::fromText(bytes);
    benchmark::DoNotOptimize(doc->scripts.size());
  }
  state.SetBytesProcessed(qint64(state.iterations()) * bytes.size());
  state.counters["fileKiB"] = double(bytes.size()) / 1024.0;
}
BENCHMARK(BM_DocumentLoad)->Unit(benchmark::kMillisecond);

void BM_DocumentSave(benchmark::State& state) {
  // Parsed once, outside the loop; only the write of the unedited document is timed.
  auto doc = UniversalDocument::fromText(file());
  for (auto _ : state) {
    QByteArray text = doc->toText();
    benchmark::DoNotOptimize(text.size());
  }
  state.SetBytesProcessed(qint64(state.iterations()) * file().size());
}
BENCHMARK(BM_DocumentSave)->Unit(benchmark::kMillisecond);

// Two shapes of a 10 MB document: many short lines, and few long ones.
QByteArray largeFile(int lines, int lineBytes) {
  static const char* words[] = {"evening", "news", "river", "weather", "council", "warning", "market", "bridge"};
  std::string text;
  text.reserve(size_t(lines) * size_t(lineBytes + 1));
  for (int line = 0, n = 0; line < lines; ++line) {
    const size_t start = text.size();
    while (text.size() - start < size_t(lineBytes)) {
      if (text.size() > start) text += ' ';
      text += words[(n++ * 7) % 8];
    }
    text.resize(start + size_t(lineBytes));
    text += '\n';
  }
  auto doc = UniversalDocument::empty(Properties::defaults());
  doc->addScript(dumpJson(Json::array({Json{{"insert", std::move(text)}}})));
  return doc->toText();
}

// The first call builds both shapes, about 10.5 MB and 10.24 MB with newlines; any shape other
// than 0 gets the long lines.
const QByteArray& largeFile(int shape) {
  static const QByteArray shortLines = largeFile(500'000, 20);
  static const QByteArray longLines = largeFile(1'000, 10'240);
  return shape == 0 ? shortLines : longLines;
}

void BM_LargeDocumentRead(benchmark::State& state) {
  const QByteArray& bytes = largeFile(int(state.range(0)));
  for (auto _ : state) {
    auto doc = UniversalDocument::fromText(bytes);
    benchmark::DoNotOptimize(doc->scripts.size());
  }
  state.SetBytesProcessed(qint64(state.iterations()) * bytes.size());
  state.SetLabel(state.range(0) == 0 ? "500,000 lines of 20 B" : "1,000 lines of 10 KB");
}
BENCHMARK(BM_LargeDocumentRead)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);

const char* shapeName(int shape) { return shape == 0 ? "500,000 lines of 20 B" : "1,000 lines of 10 KB"; }

// MB/s of each write, by shape, for the summary.
std::map<int, double>& unedited() {
  // Keyed by shape and overwritten by each run; main reads them after all benchmarks end.
  static std::map<int, double> rates;
  return rates;
}
std::map<int, double>& edited() {
  static std::map<int, double> rates;
  return rates;
}

double megabytesPerSecond(const benchmark::State& state, qint64 bytes, double seconds) {
  // Example: 10.5e6 bytes over 20 iterations in 2 s gives 105 MB/s. Zero seconds gives 0 instead
  // of a division by zero.
  return seconds > 0 ? double(bytes) * double(state.iterations()) / seconds / 1e6 : 0.0;
}

void BM_LargeDocumentWrite(benchmark::State& state) {
  const QByteArray& bytes = largeFile(int(state.range(0)));
  auto doc = UniversalDocument::fromText(bytes);
  QElapsedTimer clock;
  // Started once before the loop, so the unedited rate also includes the framework's per-iteration
  // cost.
  clock.start();
  for (auto _ : state) {
    QByteArray text = doc->toText();
    benchmark::DoNotOptimize(text.size());
  }
  unedited()[int(state.range(0))] = megabytesPerSecond(state, bytes.size(), double(clock.nsecsElapsed()) / 1e9);
  state.SetBytesProcessed(qint64(state.iterations()) * bytes.size());
  state.SetLabel(shapeName(int(state.range(0))));
}
BENCHMARK(BM_LargeDocumentWrite)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Writing after an edit made in the editor, whose view lays the script out: the content must come
// from the text component. Only the write is timed.
void BM_LargeDocumentWriteEdited(benchmark::State& state) {
  const QByteArray& bytes = largeFile(int(state.range(0)));
  auto doc = UniversalDocument::fromText(bytes);
  QTextDocument* content = doc->scripts[0]->document();
  // Builds the layout and sets a width, so the text is laid out as in the editor before the edit
  // is made halfway through.
  content->documentLayout();
  content->setTextWidth(1280);
  QTextCursor cursor(content);
  cursor.setPosition(content->characterCount() / 2);
  cursor.insertText(QStringLiteral("An edit. "));
  qint64 writing = 0;
  QElapsedTimer clock;
  for (auto _ : state) {
    // Restarted each iteration, so only the toText calls add up in writing. The paused insert is
    // kept out of both this clock and the framework's.
    clock.start();
    QByteArray text = doc->toText();
    writing += clock.nsecsElapsed();
    benchmark::DoNotOptimize(text.size());
    state.PauseTiming();
    cursor.insertText(QStringLiteral("x"));  // each save follows an edit
    state.ResumeTiming();
  }
  edited()[int(state.range(0))] = megabytesPerSecond(state, bytes.size(), double(writing) / 1e9);
  state.SetBytesProcessed(qint64(state.iterations()) * bytes.size());
  state.SetLabel(shapeName(int(state.range(0))));
}
BENCHMARK(BM_LargeDocumentWriteEdited)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);
}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // A QGuiApplication is enough for QTextDocument layout; no widgets are made.
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Only shapes that ran both writes are compared, for example when a filter ran only one. The
  // ratio is edited over unedited, and 0 when the floor is 0.
  for (const auto& [shape, now] : edited()) {
    if (!unedited().count(shape)) continue;
    const double floor = unedited()[shape];
    std::printf("write after an edit, %s: now %.1f MB/s, floor (the unedited write) %.1f MB/s, ratio %.2f\n",
                shapeName(shape), now, floor, floor > 0 ? now / floor : 0.0);
  }
  return 0;
}
