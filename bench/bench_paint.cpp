// Painting one prompter frame from the cached line layouts: 1920 x 1080, 100 px text, mirrored,
// without and with the voice-scroll tints.
#include "bench_main.h"
#include "bench_scripts.h"
#include <benchmark/benchmark.h>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <memory>
#include "globals/models/properties.h"
#include "globals/models/universal_document.h"
#include "globals/models/universal_script.h"
#include "modules/prompter/models/voice_tints.h"
#include "modules/prompter/script_layout.h"
#include "modules/prompter/widgets/prompter_line_cache.h"
#include "modules/prompter/widgets/prompter_text_painter.h"

namespace {
const QSizeF view(1920, 1080);

// About 3,000 lines of 2 to 12 words, now and then a paragraph that wraps, a bold word here and there.
Json generatedOperations() {
  static const char* words[] = {"the", "evening", "news", "river", "weather", "tonight", "council", "road",
                                "warning", "school", "market", "rain", "minister", "bridge", "station", "morning"};
  quint32 seed = 4242;
  auto next = [&seed](quint32 n) {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % n;
  };
  Json ops = Json::array();
  for (int line = 0; line < 3000; ++line) {
    const int n = line % 41 == 0 ? 30 : 2 + int(next(11));
    std::string text;
    for (int i = 0; i < n; ++i) text += std::string(i ? " " : "") + words[next(16)];
    if (line % 7 == 0) ops.push_back(Json{{"insert", "Now "}, {"attributes", Json{{"bold", true}}}});
    ops.push_back(Json{{"insert", text}});
    ops.push_back(Json{{"insert", "\n"}});
  }
  return ops;
}

struct Frame {
  std::unique_ptr<UniversalDocument> doc;
  ScriptLayoutResult layout;
  QImage image{view.toSize(), QImage::Format_ARGB32_Premultiplied};

  explicit Frame(Json operations = generatedOperations()) {
    auto props = Properties::defaults();
    props->setPrompterFontSize(100.0);
    props->setPrompterReverseTextOnController(true);
    props->setPrompterShowCueMarker(true);
    doc = UniversalDocument::empty(props);
    doc->addScript(dumpJson(operations));
    ScriptLayoutInput in;
    in.document = doc.get();
    in.localViewSize = view;
    in.cueMarkerImageValidator = [](const QString&) { return QStringLiteral("play_arrow"); };
    layout = ScriptLayout::setupScript(in);
  }
};

// Scrolling at three pixels a frame, as the screen paints: lines already on screen are blitted from
// the view's line cache, a line coming into view is drawn once. arg 0: without the cache.
void BM_PaintFrame(benchmark::State& state) {
  Frame frame;
  PrompterLineCache cache;
  PrompterLineCache* useCache = state.range(0) ? &cache : nullptr;
  double pos = frame.layout.allLinesHeight / 2;
  int painted = 0;
  for (auto _ : state) {
    QPainter painter(&frame.image);
    const auto [first, last] = PrompterTextPainter::paint(painter, frame.layout, pos, view, useCache);
    painter.end();
    painted = last - first;
    pos += 3;
    benchmark::DoNotOptimize(frame.image.constBits());
  }
  state.counters["lines"] = double(frame.layout.lines.size());
  state.counters["linesOnScreen"] = double(painted);
  state.counters["mirrored"] = frame.layout.isReversed ? 1 : 0;
}
BENCHMARK(BM_PaintFrame)->ArgName("cached")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The same frames while voice scroll listens: every other line carries the tint of lines not yet
// recognized, drawn with the text in the same pass (and kept in the cached pictures).
void BM_PaintFrameTinted(benchmark::State& state) {
  Frame frame;
  PrompterLineCache cache;
  PrompterLineCache* useCache = state.range(0) ? &cache : nullptr;
  VoiceTints tints;
  tints.color = QColor(0x1A, 0x23, 0x7E, 128);
  for (size_t i = 0; i < frame.layout.lines.size(); i += 2)
    tints.lines[int(i)] = std::vector<bool>(size_t(frame.layout.lines[i].subLineCount()), true);
  double pos = frame.layout.allLinesHeight / 2;
  int painted = 0;
  int tinted = 0;
  for (auto _ : state) {
    QPainter painter(&frame.image);
    const auto [first, last] = PrompterTextPainter::paint(painter, frame.layout, pos, view, useCache, &tints);
    painter.end();
    painted = last - first;
    tinted = 0;
    for (int i = first; i < last; ++i) tinted += tints.find(i) ? 1 : 0;
    pos += 3;
    benchmark::DoNotOptimize(frame.image.constBits());
  }
  state.counters["linesOnScreen"] = double(painted);
  state.counters["tintedOnScreen"] = double(tinted);
}
BENCHMARK(BM_PaintFrameTinted)->ArgName("cached")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The middle of the line of 1 MB without a blank, far taller than the screen: only its visual
// lines on screen are drawn.
void BM_PaintFrameUnbrokenLine(benchmark::State& state) {
  Frame frame(bench::unbrokenLineOperations());
  PrompterLineCache cache;
  double pos = frame.layout.allLinesHeight / 2;
  for (auto _ : state) {
    QPainter painter(&frame.image);
    PrompterTextPainter::paint(painter, frame.layout, pos, view, &cache);
    painter.end();
    pos += 3;
    benchmark::DoNotOptimize(frame.image.constBits());
  }
  state.counters["cachedLines"] = cache.size();
}
BENCHMARK(BM_PaintFrameUnbrokenLine)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
}  // namespace

KESTRIVANE_BENCHMARK_MAIN()
