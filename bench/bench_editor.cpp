// The script editor on the 20,000-word script: opening it into its tab (the rich-text content made
// from the stored operations, the view built, shown and painted), and one character typed at its end
// with the unsaved mark brought up to date and the change painted. Then a document whose script is
// one paragraph of 8 MB: opened from its file to the first painted editor, and typed in. Medians are
// printed as counters, the long paragraph's also against their goals. Then a .txt of one line of
// 4 MB of each kind whose characters are each of several units (letters with marks, emoji with
// joiners, CJK extension B), opened and typed in. Then pastes into a shown script view: a line of
// 4 MB without a blank, with keys typed into it after, and 450,000 short lines, with a key typed at
// once after them.
#include <benchmark/benchmark.h>
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>
#include "bench_scripts.h"
#include "bench_measure.h"
#include "support/long_lines.h"
#include "core/fake_prompts.h"
#include "core/utils/fake_file_picker.h"
#include "core/utils/theme_applier.h"
#include "core/values/app_themes.h"
#include "globals/controllers/app_profile.h"
#include "globals/controllers/global_controller.h"
#include "globals/models/properties.h"
#include "globals/models/universal_document.h"
#include "globals/models/universal_script.h"
#include "modules/editor/editor_controller.h"
#include "modules/editor/editor_page.h"
#include "modules/editor/widgets/editor_document.h"
#include "translations/app_translations.h"

namespace {
double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The keys' median and worst, set as the benchmark's counters as well.
std::pair<double, double> keyCounters(benchmark::State& state, const std::vector<double>& keys) {
  const double keyMs = median(keys), keyWorstMs = keys.empty() ? 0 : *std::max_element(keys.begin(), keys.end());
  state.counters["keyMedianMs"] = keyMs;
  state.counters["keyWorstMs"] = keyWorstMs;
  return {keyMs, keyWorstMs};
}

void settle() {
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
}

// One "x" typed into the text, with what the key sets off.
void typeX(QTextEdit* edit) {
  QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
  QApplication::sendEvent(edit, &press);
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
  QApplication::sendEvent(edit, &release);
  settle();
}

void BM_EditorOpenScript(benchmark::State& state) {
  GlobalController global;
  EditorController controller(&global);
  std::vector<double> times;
  for (auto _ : state) {
    state.PauseTiming();
    // A script as a file read gives it: its operations only, no rich-text content yet.
    auto document = bench::generatedDocument();
    document->activeScriptIndex = 0;
    state.ResumeTiming();
    QElapsedTimer clock;
    clock.start();
    {
      EditorDocument view(0, &controller, document->scripts[0]);
      view.resize(1280, 720);
      view.show();
      settle();
      view.repaint();
      benchmark::DoNotOptimize(view.textEdit()->document()->blockCount());
      times.push_back(msSince(clock));
      state.PauseTiming();
    }
    document.reset();
    settle();
    state.ResumeTiming();
  }
  state.counters["medianMs"] = median(times);
}
BENCHMARK(BM_EditorOpenScript)->Iterations(15)->Unit(benchmark::kMillisecond);

void BM_EditorKeystrokeAtEnd(benchmark::State& state) {
  FakePrompts prompts;
  Prompts::setInstance(&prompts);
  FakeFilePicker picker;
  FilePicker::setInstance(&picker);
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("news.kvnd"));
  {
    auto document = bench::generatedDocument();
    document->activeScriptIndex = 0;
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(document->toText());
  }
  GlobalController global;
  EditorController controller(&global);
  controller.onInit();
  EditorPage page(&controller);
  page.resize(1280, 720);
  page.show();
  picker.answer(path);
  QCoro::waitFor(controller.openDocument());
  settle();
  QTextEdit* edit = page.textEdit();
  edit->setFocus();
  edit->moveCursor(QTextCursor::End);
  edit->ensureCursorVisible();
  settle();
  std::vector<double> times;
  for (auto _ : state) {
    QElapsedTimer clock;
    clock.start();
    typeX(edit);
    times.push_back(msSince(clock));
  }
  if (!page.dirtyIndicatorShown()) state.SkipWithError("the unsaved mark did not show");
  state.counters["medianMs"] = median(times);
  controller.onClose();
  FilePicker::setInstance(nullptr);
  Prompts::setInstance(nullptr);
}
BENCHMARK(BM_EditorKeystrokeAtEnd)->Iterations(200)->Unit(benchmark::kMillisecond);

constexpr qsizetype longParagraphBytes = 8'000'000;
double longOpenMs = 0, longKeyMs = 0, longKeyWorstMs = 0;

// One script of one paragraph of made-up words, as a native file.
QString writeLongParagraph(const QTemporaryDir& dir) {
  static const char* words[] = {"evening", "news", "river", "weather", "council", "warning", "market", "bridge"};
  std::string text;
  text.reserve(size_t(longParagraphBytes) + 16);
  for (int n = 0; qsizetype(text.size()) < longParagraphBytes; ++n) text += std::string(words[(n * 7) % 8]) + ' ';
  auto document = UniversalDocument::empty(Properties::defaults());
  document->addScript(dumpJson(Json::array({Json{{"insert", text + "\n"}}})));
  document->activeScriptIndex = 0;
  const QString path = dir.filePath(QStringLiteral("long.kvnd"));
  QFile file(path);
  file.open(QIODevice::WriteOnly);
  file.write(document->toText());
  return path;
}

struct OpenEditor {
  FakePrompts prompts;
  FakeFilePicker picker;
  GlobalController global;
  EditorController controller{&global};
  std::unique_ptr<EditorPage> page;
  OpenEditor() {
    Prompts::setInstance(&prompts);
    FilePicker::setInstance(&picker);
    controller.onInit();
    page = std::make_unique<EditorPage>(&controller);
    page->resize(1280, 720);
    page->show();
    settle();
  }
  ~OpenEditor() {
    controller.onClose();
    page.reset();
    settle();
    FilePicker::setInstance(nullptr);
    Prompts::setInstance(nullptr);
  }
  void open(const QString& path) {
    picker.answer(path);
    QCoro::waitFor(controller.openDocument());
    settle();
    page->repaint();
  }
  // The milliseconds an open takes, shown on the page.
  double openTimed(const QString& path) {
    QElapsedTimer clock;
    clock.start();
    open(path);
    return msSince(clock);
  }
};

void BM_EditorOpenLongParagraph(benchmark::State& state) {
  QTemporaryDir dir;
  const QString path = writeLongParagraph(dir);
  std::vector<double> times;
  for (auto _ : state) {
    state.PauseTiming();
    auto editor = std::make_unique<OpenEditor>();
    state.ResumeTiming();
    times.push_back(editor->openTimed(path));
    if (!editor->page->textEdit() || editor->page->textEdit()->document()->characterCount() < longParagraphBytes)
      state.SkipWithError("the paragraph did not open");
    state.PauseTiming();
    editor.reset();
    state.ResumeTiming();
  }
  longOpenMs = median(times);
  state.counters["medianMs"] = longOpenMs;
}
BENCHMARK(BM_EditorOpenLongParagraph)->Iterations(3)->Unit(benchmark::kMillisecond);

// Keys typed at the start, in the middle and at the end of the paragraph, each with its repaint.
void BM_EditorKeystrokeInLongParagraph(benchmark::State& state) {
  QTemporaryDir dir;
  OpenEditor editor;
  editor.open(writeLongParagraph(dir));
  QTextEdit* edit = editor.page->textEdit();
  edit->setFocus();
  const int length = edit->document()->characterCount();
  const int places[] = {0, length / 2, length - 1};
  std::vector<double> times;
  int n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    QTextCursor cursor = edit->textCursor();
    cursor.setPosition(places[(n++ / 20) % 3]);
    edit->setTextCursor(cursor);
    edit->ensureCursorVisible();
    settle();
    state.ResumeTiming();
    QElapsedTimer clock;
    clock.start();
    typeX(edit);
    edit->viewport()->repaint();
    times.push_back(msSince(clock));
  }
  longKeyMs = median(times);
  longKeyWorstMs = times.empty() ? 0 : *std::max_element(times.begin(), times.end());
  state.counters["medianMs"] = longKeyMs;
  state.counters["worstMs"] = longKeyWorstMs;
}
BENCHMARK(BM_EditorKeystrokeInLongParagraph)->Iterations(60)->Unit(benchmark::kMillisecond);

// A document of 100,000 scripts, more than any tab bar shows: opened from its file to the painted
// screen with its tabs, then saved after one change. Figures printed against the goal.
void BM_EditorManyScriptsOpenAndSave(benchmark::State& state) {
  constexpr int scripts = 100000;
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("many.kvnd"));
  {
    auto document = UniversalDocument::empty(Properties::defaults());
    const QString line = QStringLiteral(R"([{"insert":"A line of the script\n"}])");
    for (int i = 0; i < scripts; ++i) document->addScript(line, QStringLiteral("Part %1").arg(i));
    document->activeScriptIndex = 0;
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(document->toText());
  }
  std::vector<double> opens, saves;
  for (auto _ : state) {
    state.PauseTiming();
    auto editor = std::make_unique<OpenEditor>();
    state.ResumeTiming();
    opens.push_back(editor->openTimed(path));
    const UniversalDocument* open = editor->controller.activeDocument();
    if (!open || int(open->scripts.size()) != scripts) state.SkipWithError("the document did not open");
    editor->page->textEdit()->insertPlainText(QStringLiteral("x"));
    settle();
    QElapsedTimer clock;
    clock.start();
    QCoro::waitFor(editor->controller.saveDocument());
    settle();
    editor->page->repaint();
    saves.push_back(msSince(clock));
    state.PauseTiming();
    editor.reset();
    state.ResumeTiming();
  }
  state.counters["openMs"] = median(opens);
  state.counters["saveMs"] = median(saves);
  std::printf("a document of %d scripts (%lld bytes): opened in %.0f ms, saved in %.0f ms (medians), goal under 1000 ms each\n",
              scripts, static_cast<long long>(QFileInfo(path).size()), median(opens), median(saves));
}
BENCHMARK(BM_EditorManyScriptsOpenAndSave)->Iterations(3)->Unit(benchmark::kMillisecond);

// A script view of its own, shown and holding the keyboard, with text on the clipboard to paste.
struct PasteTarget {
  explicit PasteTarget(const QString& text) {
    view.resize(1280, 720);
    view.show();
    settle();
    view.textEdit()->setFocus();
    auto* data = new QMimeData;
    data->setText(text);
    QApplication::clipboard()->setMimeData(data);
    settle();
  }
  QTextEdit* edit() const { return view.textEdit(); }

  std::shared_ptr<UniversalScript> script = std::make_shared<UniversalScript>(QStringLiteral("Paste"), Properties::defaults());
  EditorDocument view{0, nullptr, script};
};

// Ten keys typed at the start of the text, ten in its middle and ten at its end, each timed with its repaint.
void typeAcross(QTextEdit* edit, std::vector<double>& keys) {
  QElapsedTimer clock;
  const int length = edit->document()->characterCount();
  for (const int place : {1, length / 2, length - 1}) {
    for (int k = 0; k < 10; ++k) {
      QTextCursor cursor = edit->textCursor();
      cursor.setPosition(std::min(place + k, edit->document()->characterCount() - 1));
      // Between two characters, not inside one of several units.
      const QTextBlock block = cursor.block();
      if (!block.layout()->isValidCursorPosition(cursor.positionInBlock()))
        cursor.movePosition(QTextCursor::NextCharacter);
      edit->setTextCursor(cursor);
      edit->ensureCursorVisible();
      settle();
      clock.start();
      typeX(edit);
      edit->viewport()->repaint();
      keys.push_back(msSince(clock));
    }
  }
}

std::vector<std::string> longLineFigures;

// A .txt of one line of 4 MB whose characters are each of several units, opened through the editor
// to its painted screen; then keys typed at the line's start, in its middle and at its end, each
// with its repaint.
void BM_EditorOpenLineOfLongCharacters(benchmark::State& state) {
  const LongLines::Kind& kind = LongLines::kinds()[size_t(state.range(0))];
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("line.txt"));
  {
    const QByteArray characters = kind.characters.toUtf8();
    QByteArray line;
    line.reserve(4'000'000 + characters.size());
    while (line.size() < 4'000'000) line += characters;
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(line);
  }
  double openMs = 0;
  std::vector<double> keys;
  for (auto _ : state) {
    OpenEditor editor;
    openMs = editor.openTimed(path);
    QTextEdit* edit = editor.page->textEdit();
    if (!edit || edit->document()->characterCount() < 1'000'000) {
      state.SkipWithError("the line did not open");
      break;
    }
    edit->setFocus();
    typeAcross(edit, keys);
  }
  const auto [keyMs, keyWorstMs] = keyCounters(state, keys);
  state.counters["openMs"] = openMs;
  char text[320];
  std::snprintf(text, sizeof text,
                "a .txt of one line of 4 MB, %s: opened to the painted editor in %.0f ms, goal under 2000 ms; a key "
                "typed in it %.1f ms (median), %.1f ms at worst, goal under 50 ms",
                kind.name, openMs, keyMs, keyWorstMs);
  longLineFigures.push_back(text);
}
BENCHMARK(BM_EditorOpenLineOfLongCharacters)->DenseRange(0, 2)->Iterations(1)->Unit(benchmark::kMillisecond);

// A paragraph of 2 MB pasted as plain text into a shown script view, then keys typed into it. Its
// own figures, printed as it ends: the paste, and a key with its repaint (median and worst).
void BM_EditorPasteLongParagraph(benchmark::State& state) {
  constexpr qsizetype bytes = 2'000'000;
  static const char* words[] = {"harbour", "tonight", "signal", "morning", "traffic", "festival", "league", "storm"};
  QString paragraph;
  paragraph.reserve(bytes + 16);
  for (int n = 0; paragraph.size() < bytes; ++n) paragraph += QLatin1String(words[(n * 5) % 8]) + QLatin1Char(' ');
  std::vector<double> pastes, keys;
  for (auto _ : state) {
    state.PauseTiming();
    PasteTarget target(paragraph);
    QTextEdit* edit = target.edit();
    state.ResumeTiming();
    QElapsedTimer clock;
    clock.start();
    edit->paste();
    edit->viewport()->repaint();
    pastes.push_back(msSince(clock));
    state.PauseTiming();
    if (edit->document()->characterCount() < bytes) state.SkipWithError("the paragraph was not pasted");
    typeAcross(edit, keys);
    state.ResumeTiming();
  }
  const double pasteMs = median(pastes);
  const auto [keyMs, keyWorstMs] = keyCounters(state, keys);
  state.counters["pasteMs"] = pasteMs;
  std::printf("a paragraph of 2 MB pasted: the paste %.0f ms; a key typed after it %.1f ms (median), %.1f ms at worst, "
              "goal under 50 ms\n", pasteMs, keyMs, keyWorstMs);
}
BENCHMARK(BM_EditorPasteLongParagraph)->Iterations(2)->Unit(benchmark::kMillisecond);
std::vector<std::string> pasteFigures;

// A line of 4 MB without a blank pasted as plain text into a shown script view, to its repaint; then
// keys typed at its start, in its middle and at its end, each with its repaint.
void BM_EditorPasteNoBlankLine(benchmark::State& state) {
  const QString line(4'000'000, QLatin1Char('x'));
  double pasteMs = 0;
  std::vector<double> keys;
  for (auto _ : state) {
    PasteTarget target(line);
    QTextEdit* edit = target.edit();
    QElapsedTimer clock;
    clock.start();
    edit->paste();
    edit->viewport()->repaint();
    pasteMs = msSince(clock);
    if (edit->document()->characterCount() < line.size()) state.SkipWithError("the line was not pasted");
    typeAcross(edit, keys);
  }
  const auto [keyMs, keyWorstMs] = keyCounters(state, keys);
  state.counters["pasteMs"] = pasteMs;
  char text[256];
  std::snprintf(text, sizeof text,
                "a line of 4 MB without a blank pasted: the paste %.0f ms; a key typed after it %.1f ms (median), %.1f ms "
                "at worst, goal under 50 ms",
                pasteMs, keyMs, keyWorstMs);
  pasteFigures.push_back(text);
}
BENCHMARK(BM_EditorPasteNoBlankLine)->Iterations(1)->Unit(benchmark::kMillisecond);

// 450,000 short lines pasted as plain text into a shown script view with Ctrl+V, to its repaint;
// then either the time until the background layout has reached the caret and shown it, and one
// undo; or (Arg 1) a key typed at once, before the layout reaches the caret, and the time until
// the key's line is shown with it.
void BM_EditorPasteManyLines(benchmark::State& state) {
  const bool keyAtOnce = state.range(0) == 1;
  constexpr int count = 450000;
  QString lines;
  lines.reserve(count * 24);
  for (int i = 0; i < count; ++i) lines += QStringLiteral("line %1 of the paste\n").arg(i);
  double pasteMs = 0, shownMs = 0, undoMs = 0;
  for (auto _ : state) {
    PasteTarget target(lines);
    QTextEdit* edit = target.edit();
    QElapsedTimer clock;
    clock.start();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
    QApplication::sendEvent(edit, &press);
    edit->viewport()->repaint();
    pasteMs = msSince(clock);
    if (edit->document()->blockCount() <= count) state.SkipWithError("the lines were not pasted");
    if (keyAtOnce) {
      clock.restart();
      typeX(edit);
    }
    // Shown: the caret's line laid out and the view scrolled to it.
    waitFor([edit] {
      const QTextLayout* layout = edit->textCursor().block().layout();
      return layout && layout->lineCount() > 0 && edit->verticalScrollBar()->value() > 0 &&
             edit->viewport()->rect().contains(edit->cursorRect().center());
    }, 120000);
    edit->viewport()->repaint();
    shownMs = msSince(clock);
    if (keyAtOnce) {
      if (!edit->textCursor().block().text().endsWith(QLatin1Char('x'))) state.SkipWithError("the key did not go in");
      continue;
    }
    clock.restart();
    edit->undo();
    edit->viewport()->repaint();
    undoMs = msSince(clock);
    if (edit->document()->blockCount() != 1) state.SkipWithError("the paste was not one undo step");
  }
  char text[256];
  if (keyAtOnce) {
    state.counters["keyShownMs"] = shownMs;
    std::snprintf(text, sizeof text,
                  "450,000 short lines pasted: a key typed at once after the paste shown after %.0f ms, goal under "
                  "200 ms",
                  shownMs);
  } else {
    state.counters["pasteMs"] = pasteMs;
    state.counters["caretShownMs"] = shownMs;
    state.counters["undoMs"] = undoMs;
    std::snprintf(text, sizeof text,
                  "450,000 short lines pasted: the paste %.0f ms to its repaint, the caret laid out and shown after %.0f "
                  "ms, one undo %.0f ms",
                  pasteMs, shownMs, undoMs);
  }
  pasteFigures.push_back(text);
}
BENCHMARK(BM_EditorPasteManyLines)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  ThemeApplier::apply(AppThemes::getThemeData());
  AppTranslations::setCurrentLocale(QLocale(QLocale::English, QLocale::UnitedStates));
  GlobalController::setAppProfile(std::make_unique<AppProfile>());
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (const std::string& line : longLineFigures) std::printf("%s\n", line.c_str());
  for (const std::string& line : pasteFigures) std::printf("%s\n", line.c_str());
  if (longOpenMs > 0)
    std::printf("a paragraph of 8 MB: opened to the first painted editor: now %.0f ms, goal under 2000 ms\n", longOpenMs);
  if (longKeyMs > 0)
    std::printf("a paragraph of 8 MB: a key typed in it: now %.1f ms (median), %.1f ms at worst, goal under 50 ms\n", longKeyMs,
                longKeyWorstMs);
  return 0;
}
