// Importing about 800,000 words from RTF and from DOCX (about 5 MB each), and exporting the
// 20,000-word script of the layout benchmark to both. Rates are of the file's bytes. Then an import
// of an RTF and a DOCX near their size limits into the open editor, with the longest time the UI
// thread went without turning its event loop, against the same on an idle loop.
// And a plain text file of one line of 4 MB without a blank (one word, and Chinese), opened into the
// editor: to the painted editor, with the longest stall of the UI thread, and a key typed after.
// And the two separator files: a DOCX of 15,000,000 paragraph separators and one paragraph of
// 450,000 line separators, each with its time and peak memory.
#include "bench_scripts.h"
#include "bench_measure.h"
#include <benchmark/benchmark.h>
#include <zip.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QTextEdit>
#include <QKeyEvent>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QFileInfo>
#include <algorithm>
#include <map>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>
#include "core/fake_prompts.h"
#include "core/utils/app_fonts.h"
#include "core/utils/docx_helper.h"
#include "core/utils/fake_file_picker.h"
#include "core/utils/load_error.h"
#include "core/utils/rtf_helper.h"
#include "globals/controllers/app_profile.h"
#include "globals/controllers/global_controller.h"
#include "globals/models/properties.h"
#include "globals/models/universal_document.h"
#include "globals/models/universal_script.h"
#include "modules/editor/editor_controller.h"
#include "modules/editor/document_import.h"
#include "modules/editor/editor_page.h"
#include "translations/app_translations.h"

namespace {
constexpr int importWords = 800000;

// Paragraphs of 5 to 40 made-up words, as a word processor marks them up: a run of bold now and
// then, an accented letter as a hex escape or a \u, and a paragraph mark with its properties.
struct Paragraphs {
  quint32 seed = 2024;
  quint32 next(quint32 n) {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % n;
  }
  std::string word() {
    static const char* syllables[] = {"ka", "re", "mo", "tis", "ul", "ven", "dor", "pa", "li", "ser", "no", "gat"};
    std::string w;
    for (int i = 0, n = 1 + int(next(3)); i < n; ++i) w += syllables[next(12)];
    return w;
  }
};

QByteArray generatedRtf(int& words, qint64 maxBytes = 0) {
  Paragraphs p;
  std::string rtf =
      "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\froman\\fprq2\\fcharset0 Times New Roman;}}"
      "{\\colortbl;\\red0\\green0\\blue0;}{\\stylesheet{\\s0\\f0\\fs24 Normal;}}\n";
  words = 0;
  while (maxBytes ? qint64(rtf.size()) < maxBytes - 4096 : words < importWords) {
    rtf += "\\pard\\plain \\s0\\ql\\f0\\fs24{\\loch\n";
    for (int i = 0, n = 5 + int(p.next(36)); i < n; ++i, ++words) {
      if (i) rtf += ' ';
      const quint32 kind = p.next(40);
      if (kind == 0) rtf += "}{\\b\\loch " + p.word() + "}{\\loch ";
      else if (kind == 1) rtf += "caf\\'e9";
      else if (kind == 2) rtf += "\\u8212\\'97";
      else rtf += p.word();
    }
    rtf += "}\n\\par ";
  }
  rtf += "}";
  return QByteArray::fromStdString(rtf);
}

// The bytes of a DOCX whose one part is this word/document.xml.
QByteArray docxOf(const std::string& xml) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("bench.docx"));
  int error = 0;
  zip_t* zip = zip_open(path.toLocal8Bit().constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  zip_source_t* source = zip_source_buffer(zip, xml.data(), xml.size(), 0);
  zip_file_add(zip, "word/document.xml", source, 0);
  zip_close(zip);
  QFile file(path);
  file.open(QIODevice::ReadOnly);
  return file.readAll();
}

QByteArray generatedDocx(int& words, qint64& xmlBytes, qint64 maxXmlBytes = 0) {
  Paragraphs p;
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><w:document "
      "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>";
  words = 0;
  while (maxXmlBytes ? qint64(xml.size()) < maxXmlBytes - 4096 : words < importWords) {
    xml += "<w:p><w:pPr><w:pStyle w:val=\"Normal\"/><w:jc w:val=\"start\"/></w:pPr><w:r><w:rPr></w:rPr><w:t xml:space=\"preserve\">";
    for (int i = 0, n = 5 + int(p.next(36)); i < n; ++i, ++words) {
      if (i) xml += ' ';
      if (p.next(30) == 0) xml += "</w:t></w:r><w:r><w:rPr><w:b/></w:rPr><w:t>" + p.word() + "</w:t></w:r><w:r><w:rPr></w:rPr><w:t xml:space=\"preserve\">";
      else xml += p.word();
    }
    xml += "</w:t></w:r></w:p>";
  }
  xml += "<w:sectPr/></w:body></w:document>";
  xmlBytes = qint64(xml.size());

  return docxOf(xml);
}

QStringList scriptLines() {
  auto doc = UniversalDocument::empty(Properties::defaults());
  doc->addScript(dumpJson(bench::generatedOperations()));
  return EditorController::linesOf(EditorController::plainTextOf(*doc->scripts[0]));
}

void BM_RtfImport(benchmark::State& state) {
  int words = 0;
  const QByteArray rtf = generatedRtf(words);
  for (auto _ : state) {
    QString data = RtfHelper::getDocumentData(rtf);
    benchmark::DoNotOptimize(data.size());
  }
  state.SetBytesProcessed(qint64(state.iterations()) * rtf.size());
  state.counters["fileMB"] = double(rtf.size()) / 1e6;
  state.counters["words"] = words;
}
BENCHMARK(BM_RtfImport)->Unit(benchmark::kMillisecond);

void BM_DocxImport(benchmark::State& state) {
  int words = 0;
  qint64 xmlBytes = 0;
  const QByteArray docx = generatedDocx(words, xmlBytes);
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("bench.docx"));
  QFile file(path);
  file.open(QIODevice::WriteOnly);
  file.write(docx);
  file.close();
  for (auto _ : state) {
    QString data = QCoro::waitFor(DocxHelper::getDocumentData(path));
    benchmark::DoNotOptimize(data.size());
  }
  state.SetBytesProcessed(qint64(state.iterations()) * docx.size());
  state.counters["fileMB"] = double(docx.size()) / 1e6;
  state.counters["xmlMB"] = double(xmlBytes) / 1e6;
  state.counters["words"] = words;
}
BENCHMARK(BM_DocxImport)->Unit(benchmark::kMillisecond);

void BM_RtfExport(benchmark::State& state) {
  const QStringList lines = scriptLines();
  qsizetype size = 0;
  for (auto _ : state) {
    const QByteArray rtf = RtfHelper::writeDocumentData(lines).toUtf8();
    size = rtf.size();
    benchmark::DoNotOptimize(size);
  }
  state.SetBytesProcessed(qint64(state.iterations()) * size);
  state.counters["fileMB"] = double(size) / 1e6;
  state.counters["words"] = bench::wordCount;
}
BENCHMARK(BM_RtfExport)->Unit(benchmark::kMillisecond);

void BM_DocxExport(benchmark::State& state) {
  const QStringList lines = scriptLines();
  qsizetype size = 0;
  for (auto _ : state) {
    const QByteArray docx = DocxHelper::writeDocumentData(lines);
    size = docx.size();
    benchmark::DoNotOptimize(size);
  }
  state.SetBytesProcessed(qint64(state.iterations()) * size);
  state.counters["fileMB"] = double(size) / 1e6;
  state.counters["words"] = bench::wordCount;
}
BENCHMARK(BM_DocxExport)->Unit(benchmark::kMillisecond);

// A DOCX whose one paragraph holds count copies of piece, as made by tests/fixtures/office/make-reader-fixtures.py.
QByteArray separatorDocx(const std::string& piece, int count) {
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><w:document "
      "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body><w:p><w:r><w:t>";
  xml.reserve(xml.size() + piece.size() * size_t(count) + 64);
  for (int i = 0; i < count; ++i) xml += piece;
  xml += "</w:t></w:r></w:p></w:body></w:document>";
  return docxOf(xml);
}

std::vector<std::string> separatorFigures;

// A DOCX of 15,000,000 words each ended by a paragraph separator (refused: too many lines), and one
// paragraph of 450,000 line separators (450,001 lines), through the whole import a file's Open runs:
// text, lines counted, rich-text document, layout.
void BM_SeparatorImport(benchmark::State& state) {
  const bool refused = state.range(0) == 0;
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("separators.docx"));
  {
    std::string lineSeparators = "First";
    for (int i = 0; i < 450000 && !refused; ++i) lineSeparators += "\xE2\x80\xA8";
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(refused ? separatorDocx("x\xE2\x80\xA9", 15000000) : separatorDocx(lineSeparators + "Last", 1));
  }
  double ms = 0, peak = 0;
  std::string outcome;
  for (auto _ : state) {
    resetPeakResident();
    QElapsedTimer clock;
    clock.start();
    try {
      const ImportedContent content = DocumentImport::build(path, QStringLiteral("docx"), nullptr, nullptr);
      outcome = "built, " + std::to_string(content.document->blockCount()) + " lines";
    } catch (const LoadError& e) {
      outcome = std::string("refused: ") + e.what();
    }
    ms = msSince(clock);
    peak = peakResidentMb();
  }
  state.counters["fileKB"] = double(QFileInfo(path).size()) / 1e3;
  state.counters["peakMB"] = peak;
  char line[512];
  std::snprintf(line, sizeof line, "%s (%.0f KB): %s in %.0f ms, peak memory %.0f MB; goal well under 10 s",
                refused ? "15,000,000 paragraph separators in one DOCX run" : "450,000 line separators in one DOCX paragraph",
                double(QFileInfo(path).size()) / 1e3, outcome.c_str(), ms, peak);
  separatorFigures.push_back(line);
}
BENCHMARK(BM_SeparatorImport)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

// The longest time between two turns of the UI thread's event loop while it lasts.
class StallProbe {
 public:
  StallProbe() {
    _tick.setInterval(0);
    QObject::connect(&_tick, &QTimer::timeout, &_tick, [this] {
      _longest = std::max(_longest, msSince(_since));
      _since.restart();
    });
    _since.start();
    _tick.start();
  }
  double longestMs() const { return _longest; }

 private:
  QTimer _tick;
  QElapsedTimer _since;
  double _longest = 0;
};

double idleStallMs = 0;
std::map<std::string, std::pair<double, double>> importStalls;  // kind: longest stall, whole import

// A shown editor screen that opens path as the picker's answer: the time to its painted editor, then
// two seconds more while it lays the rest of the script out in the background, and the UI thread's
// longest stall over both. Closed with the object.
struct ProbedOpen {
  ProbedOpen(FakeFilePicker& picker, const QString& path) {
    controller.onInit();
    page = std::make_unique<EditorPage>(&controller);
    page->resize(1280, 720);
    page->show();
    QCoreApplication::processEvents();
    picker.answer(path);
    QElapsedTimer clock;
    clock.start();
    StallProbe probe;
    QCoro::waitFor(controller.openDocument());
    QCoreApplication::processEvents();
    page->repaint();
    paintedMs = msSince(clock);
    QElapsedTimer after;
    after.start();
    while (after.elapsed() < 2000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    QCoreApplication::processEvents();
    longestMs = probe.longestMs();
    wholeMs = msSince(clock);
  }
  ~ProbedOpen() {
    controller.onClose();
    page.reset();
    QCoreApplication::processEvents();
  }

  GlobalController global;
  EditorController controller{&global};
  std::unique_ptr<EditorPage> page;
  double paintedMs = 0, longestMs = 0, wholeMs = 0;
};

// An RTF of close to 64 MiB, or a DOCX of close to 256 MiB of XML, imported into the open editor
// until it is painted with the new script, and two seconds of the editor's background layout after.
void BM_ImportStall(benchmark::State& state) {
  const bool docx = state.range(0) == 1;
  QTemporaryDir dir;
  const QString path = dir.filePath(docx ? QStringLiteral("large.docx") : QStringLiteral("large.rtf"));
  int words = 0;
  qint64 xmlBytes = 0;
  {
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(docx ? generatedDocx(words, xmlBytes, DocxHelper::maxUnpackedBytes)
                    : generatedRtf(words, RtfHelper::maxInputBytes));
  }
  FakePrompts prompts;
  FakeFilePicker picker;
  Prompts::setInstance(&prompts);
  FilePicker::setInstance(&picker);
  double longest = 0, whole = 0;
  for (auto _ : state) {
    ProbedOpen opened(picker, path);
    longest = std::max(longest, opened.longestMs);
    whole = opened.wholeMs;
    if (!opened.controller.activeDocument()) state.SkipWithError("the import failed");
  }
  FilePicker::setInstance(nullptr);
  Prompts::setInstance(nullptr);
  state.counters["fileMB"] = double(QFileInfo(path).size()) / 1e6;
  if (docx) state.counters["xmlMB"] = double(xmlBytes) / 1e6;
  state.counters["longestStallMs"] = longest;
  importStalls[docx ? "DOCX" : "RTF"] = {longest, whole};
}
BENCHMARK(BM_ImportStall)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

std::vector<std::string> noBlankFigures;

// A .txt of one line of 4 MB without a blank opened into the editor until it is painted, the UI
// thread's longest stall during that and two seconds of background layout after, then keys typed
// in the middle of the line, each with its repaint.
void BM_NoBlankLineOpen(benchmark::State& state) {
  const bool chinese = state.range(0) == 1;
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("line.txt"));
  {
    QByteArray line;
    while (line.size() < 4'000'000) line += chinese ? QByteArray("\xe6\xbc\xa2\xe5\xad\x97") : QByteArray(4096, 'x');
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(line);
  }
  FakePrompts prompts;
  FakeFilePicker picker;
  Prompts::setInstance(&prompts);
  FilePicker::setInstance(&picker);
  double openMs = 0, longest = 0, keyMs = 0, keyWorstMs = 0;
  for (auto _ : state) {
    ProbedOpen opened(picker, path);
    openMs = opened.paintedMs;
    longest = opened.longestMs;
    QTextEdit* edit = opened.page->textEdit();
    if (!opened.controller.activeDocument() || !edit || edit->document()->characterCount() < 1'000'000) {
      state.SkipWithError("the line did not open");
      break;
    }
    edit->setFocus();
    QTextCursor cursor = edit->textCursor();
    cursor.setPosition(edit->document()->characterCount() / 2);
    edit->setTextCursor(cursor);
    edit->ensureCursorVisible();
    QCoreApplication::processEvents();
    std::vector<double> keys;
    QElapsedTimer clock;
    for (int k = 0; k < 20; ++k) {
      clock.start();
      QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
      QApplication::sendEvent(edit, &press);
      QKeyEvent release(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
      QApplication::sendEvent(edit, &release);
      QCoreApplication::processEvents();
      edit->viewport()->repaint();
      keys.push_back(msSince(clock));
    }
    std::sort(keys.begin(), keys.end());
    keyMs = keys[keys.size() / 2];
    keyWorstMs = keys.back();
  }
  FilePicker::setInstance(nullptr);
  Prompts::setInstance(nullptr);
  state.counters["openMs"] = openMs;
  state.counters["longestStallMs"] = longest;
  state.counters["keyMedianMs"] = keyMs;
  char line[512];
  std::snprintf(line, sizeof line,
                "a .txt of one line of 4 MB without a blank (%s): opened to the painted editor in %.0f ms, longest UI "
                "stall %.1f ms; a key typed in it %.1f ms (median), %.1f ms at worst, goal under 50 ms",
                chinese ? "Chinese" : "one word", openMs, longest, keyMs, keyWorstMs);
  noBlankFigures.push_back(line);
}
BENCHMARK(BM_NoBlankLineOpen)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

// The floor: the same probe on a loop with nothing else to do, for a second.
void BM_IdleStall(benchmark::State& state) {
  for (auto _ : state) {
    StallProbe probe;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 1000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    idleStallMs = probe.longestMs();
  }
  state.counters["longestStallMs"] = idleStallMs;
}
BENCHMARK(BM_IdleStall)->Iterations(1)->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  AppTranslations::setCurrentLocale(QLocale(QLocale::English, QLocale::UnitedStates));
  GlobalController::setAppProfile(std::make_unique<AppProfile>());
  // As the application does once its first frame is up, long before anything is imported.
  AppFonts::registerAll();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (const std::string& line : separatorFigures) std::printf("%s\n", line.c_str());
  for (const std::string& line : noBlankFigures) std::printf("%s\n", line.c_str());
  for (const auto& [kind, figures] : importStalls)
    std::printf("UI thread during a %s import at the size limit (%.0f ms in all): longest stall now %.1f ms, "
                "floor (an idle loop) %.1f ms, ratio %.1f; goal at most 50 ms\n",
                kind.c_str(), figures.second, figures.first, idleStallMs, idleStallMs > 0 ? figures.first / idleStallMs : 0.0);
  return 0;
}
