// Reading and writing a native document of about 1 MB.
#include "bench_main.h"
#include <benchmark/benchmark.h>
#include <QGuiApplication>
#include <memory>
#include "globals/models/bookmark_embed.h"
#include "globals/models/properties.h"
#include "globals/models/universal_document.h"
#include "globals/models/universal_script.h"

namespace {
constexpr qsizetype targetBytes = 1 << 20;

// Scripts of plain and formatted runs with a bookmark now and then, until the file is about 1 MB.
QByteArray generatedFile() {
  auto doc = UniversalDocument::empty(Properties::defaults());
  static const char* words[] = {"evening", "news", "river", "weather", "council", "warning", "market", "bridge"};
  int n = 0;
  while (doc->toText().size() < targetBytes) {
    Json ops = Json::array();
    for (int line = 0; line < 400; ++line, ++n) {
      if (line % 50 == 0) {
        ops.push_back(Json{{"insert", BookmarkEmbed::blockEmbed(QStringLiteral("Mark %1").arg(n), std::nullopt)}});
      } else {
        std::string text;
        for (int w = 0; w < 8; ++w) text += std::string(w ? " " : "") + words[(n * 7 + w * 3) % 8];
        ops.push_back(Json{{"insert", text + " "}});
        ops.push_back(Json{{"insert", "stress"}, {"attributes", Json{{"bold", true}, {"color", "#e53935"}}}});
      }
      ops.push_back(line % 10 == 0 ? Json{{"insert", "\n"}, {"attributes", Json{{"align", "center"}}}}
                                   : Json{{"insert", "\n"}});
    }
    doc->addScript(dumpJson(ops))->properties->setPrompterFontSize(72.0);
  }
  return doc->toText();
}

const QByteArray& file() {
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
  auto doc = UniversalDocument::fromText(file());
  for (auto _ : state) {
    QByteArray text = doc->toText();
    benchmark::DoNotOptimize(text.size());
  }
  state.SetBytesProcessed(qint64(state.iterations()) * file().size());
}
BENCHMARK(BM_DocumentSave)->Unit(benchmark::kMillisecond);
}  // namespace

KESTRIVANE_BENCHMARK_MAIN()
