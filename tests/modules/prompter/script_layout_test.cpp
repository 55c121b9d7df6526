/*
 * Tests ScriptLayout::setupScript, which turns one script of a UniversalDocument into the
 * prompter's laid-out lines. The tests cover filler lines around the text, removal of bookmark
 * embeds, wrapped sub-lines with their offsets and heights, margins and letterboxing, alignment,
 * the look of the run, and the result map that a host sends to a controller. Small helpers build
 * documents from operation JSON or fixture files and an input with a 1920x1080 view. errorOf turns
 * the std::invalid_argument that set-up throws into its message, so refused inputs compare as
 * text. LineMeasurer and PrompterTextStyle are also checked on their own, against Qt's
 * QTextLayout.
 */
#include <gtest/gtest.h>
#include <QFile>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextLine>
#include <cmath>
#include <functional>
#include <limits>
#include <set>
#include "globals/models/bookmark_embed.h"
#include "globals/models/properties.h"
#include "globals/models/rich_text_codec.h"
#include "globals/models/universal_document.h"
#include "globals/models/universal_script.h"
#include "modules/prompter/models/line_measurer.h"
#include "modules/prompter/models/prompter_text_style.h"
#include "modules/prompter/script_layout.h"
#include "translations/app_translations.h"
#include "support/test_support.h"

namespace {
// EXPECT rather than ASSERT: a missing fixture records a failure and yields an empty text.
QString fixtureText(const QString& name) {
  QFile f(TestSupport::fixture(name));
  EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
  return QString::fromUtf8(f.readAll());
}

// One script built from operation JSON text, on the default properties.
std::unique_ptr<UniversalDocument> documentWith(const QString& ops) {
  auto doc = UniversalDocument::empty(Properties::defaults());
  doc->addScript(ops);
  return doc;
}

// A single plain insert of the given text, with no attributes.
QString textOps(const QString& text) { return dumpJson(Json::array({Json{{"insert", toStd(text)}}})); }

// Only the document and the view size are set; every other field keeps its ScriptLayoutInput
// default.
ScriptLayoutInput inputFor(UniversalDocument& doc, QSizeF view = {1920, 1080}) {
  ScriptLayoutInput in;
  in.document = &doc;
  in.localViewSize = view;
  return in;
}

// A default layout is run only to read its filler-line height.
double fillerHeight(UniversalDocument& doc) {
  return ScriptLayout::setupScript(inputFor(doc)).fillerLineHeight;
}

// Only std::invalid_argument is caught, so any other exception still ends the test.
std::string errorOf(const ScriptLayoutInput& in) {
  try {
    ScriptLayout::setupScript(in);
  } catch (const std::invalid_argument& e) {
    return e.what();
  }
  return "(no error)";
}

// Long enough to wrap into at least three visual lines at a width of 900, which several tests
// assert.
const QString longLine = QStringLiteral(
    "Good evening and welcome to the late news where tonight we look back at a long day of weather "
    "warnings, closed roads and a river that rose faster than anyone had expected it to rise");
}  // namespace

TEST(ScriptLayout, FillerLinesStandEquallyBeforeAndAfterTheText) {
  auto doc = documentWith(textOps("Hello\nWorld\n"));
  const double filler = fillerHeight(*doc);
  ASSERT_GT(filler, 0.0);
  struct Case {
    double heights;
    int count;
  };
  // Fewer than two filler heights add nothing; a view of no height neither divides by zero nor adds lines.
  for (const Case c : {Case{10.0, 9}, Case{2.0, 1}, Case{1.99, 0}, Case{0.0, 0}}) {
    SCOPED_TRACE(c.heights);
    const auto r = ScriptLayout::setupScript(inputFor(*doc, {1920, filler * c.heights}));
    EXPECT_EQ(r.fillerLineCount, c.count);
    EXPECT_EQ(ScriptLayout::resultMap(r)["diag"]["_fillerLineCount"], c.count);
    ASSERT_EQ(r.lines.size(), size_t(2 + 2 * c.count));
    for (int i = 0; i < c.count; ++i) {
      EXPECT_TRUE(r.lines[size_t(i)].text.isEmpty());
      EXPECT_TRUE(r.lines[r.lines.size() - 1 - size_t(i)].text.isEmpty());
    }
    // The script's own lines sit right after the leading fillers.
    EXPECT_EQ(r.lines[size_t(c.count)].text, "Hello");
    EXPECT_EQ(r.lines[size_t(c.count) + 1].text, "World");
    EXPECT_TRUE(std::isfinite(r.localViewScale));
  }
  // The editor's script is left as it was.
  EXPECT_EQ(doc->scripts[0]->document()->blockCount(), 2);
}

TEST(ScriptLayout, StartingAtTheCursorAddsNoFillerLines) {
  auto doc = documentWith(textOps("Hello\nWorld\n"));
  struct Case {
    int cursor;
    bool voice;
    bool startAtCursor;
  };
  // A cursor at offset 0, voice scroll without a cursor, or startAtCursor each start at the
  // cursor: no fillers, and a reported filler height of 0.
  for (const Case c : {Case{0, false, false}, Case{-1, true, false}, Case{-1, false, true}}) {
    ScriptLayoutInput in = inputFor(*doc);
    in.editorCursorOffset = c.cursor;
    in.voiceScrollOn = c.voice;
    in.startAtCursor = c.startAtCursor;
    const auto r = ScriptLayout::setupScript(in);
    EXPECT_TRUE(r.startAtCursor);
    EXPECT_EQ(r.fillerLineCount, 0);
    EXPECT_EQ(ScriptLayout::resultMap(r)["diag"]["_fillerLineHeight"], Json(0.0));
    EXPECT_EQ(r.lines.size(), 2u);
  }
}

TEST(ScriptLayout, LaysOutAFaithfulCopyOfTheScript) {
  // Renaming the embeds to image turns them into another kind of embed. The copy keeps them, and
  // no bookmark is taken out.
  auto doc = documentWith(fixtureText("layout/two_bookmarks.json").replace("bookmark", "image"));
  doc->scripts[0]->properties->setPrompterFontSize(40.0);
  ScriptLayoutInput in = inputFor(*doc);
  in.startAtCursor = true;
  const auto r = ScriptLayout::setupScript(in);
  EXPECT_EQ(ScriptLayout::resultMap(r)["script"], doc->scripts[0]->toJson());
  // The laid-out script is a separate document from the editor's.
  EXPECT_NE(ScriptLayout::laidOutScript(r)->document(), doc->scripts[0]->document());
  EXPECT_EQ(r.bookmarkOffsets.size(), 0u);  // other embeds are no bookmarks
}

TEST(ScriptLayout, BookmarkEmbedsLeaveTheScriptAndKeepTheirLines) {
  const QString ops = fixtureText("layout/two_bookmarks.json");
  auto doc = documentWith(ops);
  ScriptLayoutInput in = inputFor(*doc);
  in.startAtCursor = true;
  const auto r = ScriptLayout::setupScript(in);

  // Both bookmark embeds leave the copy, so it is two characters shorter. Their offsets, 10 and
  // 19, are where they stood.
  ASSERT_EQ(r.bookmarkOffsets.size(), 2u);
  EXPECT_EQ(r.bookmarkOffsets[0].documentOffset, 10);
  EXPECT_EQ(r.bookmarkOffsets[1].documentOffset, 19);
  EXPECT_EQ(r.bookmarkOffsets[1].bookmarkData, BookmarkEmbed::data("Close", BookmarkShortcut::keyboard(32)));
  EXPECT_EQ(ScriptLayout::resultMap(r)["bookmarkOffsets"][1]["documentOffset"], 19);
  const Json laidOut = ScriptLayout::resultMap(r)["script"]["document"];
  EXPECT_EQ(RichTextCodec::length(laidOut), RichTextCodec::length(parseJson(ops)) - 2);
  EXPECT_EQ(laidOut.back(), parseJson(ops).back());  // formats survive the copy

  ASSERT_EQ(r.bookmarks.size(), 2u);
  EXPECT_EQ(r.bookmarks[0].title, BookmarkEmbed::formatTitle(r.bookmarkOffsets[0].bookmarkData));
  EXPECT_FALSE(r.bookmarks[0].shortcut);
  EXPECT_EQ(r.bookmarks[1].shortcut, BookmarkShortcut::keyboard(32));
  // Each bookmark jumps to the line its embed stood on. That line stays, empty.
  EXPECT_EQ(r.bookmarks[0].y, r.lines[1].yPos);
  EXPECT_EQ(r.bookmarks[1].y, r.lines[3].yPos);
  EXPECT_TRUE(r.lines[1].text.isEmpty());
  // The editor's script still holds all 26 characters.
  EXPECT_EQ(RichTextCodec::length(RichTextCodec::toOperations(*doc->scripts[0]->document())), 26);
}

TEST(ScriptLayout, LinesAgreeWithTheLaidOutScript) {
  auto doc = documentWith(fixtureText("layout/two_bookmarks.json"));
  // A default view with no cursor, so filler lines go in.
  const auto r = ScriptLayout::setupScript(inputFor(*doc));
  ASSERT_GT(r.fillerLineCount, 0);
  const auto laidOut = ScriptLayout::laidOutScript(r);
  QTextDocument& text = *laidOut->document();
  ASSERT_EQ(size_t(text.blockCount()), r.lines.size());
  size_t i = 0;
  for (QTextBlock b = text.begin(); b.isValid(); b = b.next(), ++i) {
    EXPECT_EQ(b.text(), r.lines[i].text);
    // The first range starts at the block's position, and the last range ends on the block's line
    // break.
    EXPECT_EQ(b.position(), r.lines[i].offsetRanges.front().start);
    EXPECT_EQ(b.position() + b.length() - 1, r.lines[i].offsetRanges.back().end);
  }
  // With filler lines the offsets are those of the script after the fillers went in.
  EXPECT_EQ(r.bookmarkOffsets[0].documentOffset, r.fillerLineCount + 10);
  EXPECT_EQ(r.bookmarkOffsets[1].documentOffset, r.fillerLineCount + 19);
  // The bookmarks jump to their lines below the fillers.
  ASSERT_EQ(r.bookmarks.size(), 2u);
  EXPECT_EQ(r.bookmarks[0].y, r.lines[size_t(r.fillerLineCount) + 1].yPos);
  EXPECT_EQ(r.bookmarks[1].y, r.lines[size_t(r.fillerLineCount) + 3].yPos);
  // For example, 4 fillers on each side give 26 − 2 + 8 = 32 characters.
  EXPECT_EQ(text.characterCount(), 26 - 2 + 2 * r.fillerLineCount);
  // The prompter's document keeps the script as it was.
  EXPECT_EQ(RichTextCodec::toOperations(*doc->scripts[0]->document()),
            RichTextCodec::toOperations(*RichTextCodec::toDocument(parseJson(fixtureText("layout/two_bookmarks.json")))));
}

TEST(ScriptLayout, WrappedLineGivesContiguousSubLines) {
  auto doc = documentWith(textOps("Title\n" + longLine + "\n\nEnd\n"));
  // A width of 900 makes the long line wrap. startAtCursor keeps the line indexes equal to the
  // script's lines.
  ScriptLayoutInput in = inputFor(*doc, {900, 1080});
  in.startAtCursor = true;
  const auto r = ScriptLayout::setupScript(in);
  ASSERT_EQ(r.lines.size(), 4u);

  const LineRecord& wrapped = r.lines[1];
  ASSERT_GE(wrapped.subLineCount(), 3);
  ASSERT_EQ(wrapped.layout->lineCount(), wrapped.subLineCount());
  const qsizetype start = 6;  // after "Title\n"
  QString joined;
  double y = wrapped.yPos;
  for (int k = 0; k < wrapped.subLineCount(); ++k) {
    const auto range = wrapped.offsetRanges[size_t(k)];
    // The sub-line ranges are contiguous: each starts one after the previous end. Sub-line indexes
    // continue from the last index of the previous line.
    EXPECT_EQ(range.start, k == 0 ? start : wrapped.offsetRanges[size_t(k) - 1].end + 1);
    EXPECT_EQ(wrapped.subLineTexts[size_t(k)].size(), range.end - range.start + 1);
    EXPECT_EQ(wrapped.subLineIndexes[size_t(k)], r.lines[0].subLineIndexes.back() + 1 + k);
    EXPECT_DOUBLE_EQ(wrapped.subLineExtents[size_t(k)].yPos, y);
    y += wrapped.subLineExtents[size_t(k)].yHeight;
    joined += wrapped.subLineTexts[size_t(k)];
  }
  // The last range ends on the line break at start + longLine.size(), which is why the last
  // sub-line text ends in '\n'.
  EXPECT_EQ(wrapped.offsetRanges.back().end, start + longLine.size());
  EXPECT_TRUE(wrapped.subLineTexts.back().endsWith('\n'));
  EXPECT_EQ(joined, longLine + "\n");
  // A line's height is its sub-line heights summed and rounded up, and the next line starts right
  // below it.
  EXPECT_EQ(wrapped.height, std::ceil(y - wrapped.yPos));
  EXPECT_EQ(r.lines[2].yPos, wrapped.yPos + wrapped.height);

  // An empty line: one sub-line that starts and ends at its line break.
  const LineRecord& empty = r.lines[2];
  ASSERT_EQ(empty.subLineCount(), 1);
  // For a long line of length L, the empty line's break is at 6 + L + 1: after "Title\n", the long
  // line and its break.
  const qsizetype emptyAt = start + longLine.size() + 1;
  EXPECT_EQ(empty.offsetRanges[0], (SubLineRange{emptyAt, emptyAt}));
  EXPECT_EQ(empty.subLineTexts[0], "\n");
  EXPECT_DOUBLE_EQ(r.allLinesHeight, r.lines[3].yPos + r.lines[3].height);
}

// The x at which a visual line's first character is drawn, and where its last one ends.
std::pair<double, double> extentOf(const QTextLayout& layout, int visualLine) {
  // The layout text holds the line without its break, so end is one past the visual line's last
  // character.
  const QTextLine line = layout.lineAt(visualLine);
  const int end = line.textStart() + line.textLength();
  // A trailing blank belongs to the line but is not drawn.
  const bool blank = end > 0 && layout.text().at(end - 1).isSpace();
  return {line.cursorToX(line.textStart()), line.cursorToX(blank ? end - 1 : end)};
}

// Each line is drawn with its own alignment, as the editor shows it.
TEST(ScriptLayout, LinesKeepTheirAlignment) {
  struct Case {
    const char* align;  // none: left
    Qt::Alignment expected;
  };
  // The default uses no align attribute and must come out left-aligned.
  for (const Case c : {Case{nullptr, Qt::AlignLeft}, Case{"center", Qt::AlignHCenter}, Case{"right", Qt::AlignRight},
                       Case{"justify", Qt::AlignJustify}}) {
    SCOPED_TRACE(c.align ? c.align : "left");
    Json ops = Json::array({Json{{"insert", "Short"}}});
    // The short line and the wrapped line share the same line attributes, so both get the case's
    // alignment.
    Json line{{"insert", "\n"}};
    if (c.align) line["attributes"] = Json{{"align", c.align}};
    ops.push_back(line);
    ops.push_back(Json{{"insert", toStd(longLine)}});
    ops.push_back(line);
    auto doc = documentWith(dumpJson(ops));
    ScriptLayoutInput in = inputFor(*doc, {900, 1080});
    in.startAtCursor = true;
    const auto r = ScriptLayout::setupScript(in);
    ASSERT_EQ(r.lines.size(), 2u);
    const double width = r.lines[0].width;
    const QTextLayout& shortLine = *r.lines[0].layout;
    const QTextLayout& wrapped = *r.lines[1].layout;
    EXPECT_EQ(shortLine.textOption().alignment(), c.expected);
    ASSERT_GE(wrapped.lineCount(), 3);
    const auto [left, right] = extentOf(shortLine, 0);
    // free is the room left beside the drawn text. A centered line starts at half of it; for
    // example, a width of 800 and 100 drawn gives a left edge at 350.
    const double free = width - (right - left);
    // The first letter of the alignment name picks the check, with 'l' for no attribute.
    switch (c.align ? c.align[0] : 'l') {
      case 'l': case 'j':  // a paragraph's last line is never stretched
        EXPECT_NEAR(left, 0.0, 1.0);
        break;
      case 'c':
        EXPECT_NEAR(left, free / 2.0, 1.0);
        break;
      case 'r':
        EXPECT_NEAR(right, width, 1.0);
        break;
    }
    // Justified, the wrapped line's first visual line reaches both edges; ragged otherwise.
    const auto [firstLeft, firstRight] = extentOf(wrapped, 0);
    if (c.expected == Qt::AlignJustify) {
      EXPECT_NEAR(firstLeft, 0.0, 1.0);
      EXPECT_NEAR(firstRight, width, 1.0);
    }
    // Left-aligned, the first visual line stays short of the right edge by more than one.
    if (c.expected == Qt::AlignLeft) EXPECT_LT(firstRight, width - 1.0);
  }
}

// A run without break opportunities wraps as Qt wraps it, in time linear in its length.
TEST(ScriptLayout, LongUnbrokenRunsWrapAsUsual) {
  const QString run(3000, QLatin1Char('x'));
  const QString cjk(1500, QChar(0x6587));
  // Plain runs, a run between words, a run after one word, a run of one CJK character, and a run
  // ending in a combining mark.
  const QString texts[] = {run, longLine + " " + run + " " + longLine, "tail " + run, cjk + "end", run + "\u0301"};
  auto doc = documentWith(textOps(""));
  const PrompterTextStyle style = PrompterTextStyle::fromProperties(*doc->scripts[0]->properties);
  for (const QString& text : texts) {
    SCOPED_TRACE(text.left(20).toStdString());
    const LineMeasure m = LineMeasurer::measure(text, {}, style, 900);
    // Qt's own layout at word boundaries, looked ahead to the end of each run.
    QTextLayout reference(text, style.font());
    QTextOption option;
    // Qt wraps at word boundaries and breaks a run inside when no boundary fits.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    reference.setTextOption(option);
    reference.beginLayout();
    std::vector<qsizetype> ends;
    for (QTextLine line = reference.createLine(); line.isValid(); line = reference.createLine()) {
      line.setLineWidth(900);
      // End offsets are inclusive: the last character of each visual line.
      ends.push_back(line.textStart() + line.textLength() - 1);
    }
    reference.endLayout();
    // The measure's last end is the line break after the text, at text.size(), not the last
    // character.
    ends.back() = text.size();
    EXPECT_EQ(m.endOffsets, ends);
    EXPECT_EQ(m.layout->textOption().wrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
  }
}

// A peer may send a bookmark whose data nests without end: it lays out as a bookmark without
// shortcut; data within the document's own nesting limit still reads.
TEST(ScriptLayout, DeeplyNestedBookmarkDataReadsAsNoShortcut) {
  const std::string shortcut = R"({"type":"keyboardInput","logicalKeyId":32,"control":false,"shift":false,"alt":false)";
  // nested(3) gives "[[[]]]".
  auto nested = [](int depth) { return std::string(size_t(depth), '[') + std::string(size_t(depth), ']'); };
  struct Case {
    std::string data;
    QString title;
    bool hasShortcut;
  };
  // Unreadable bookmark data gives a title built from this text and no shortcut.
  const QString na = tr_(QStringLiteral("placeholderNotAvailable"));
  const Case cases[] = {
      {R"({"label":"Deep","shortcutCommand":)" + shortcut + R"(,"extra":)" + nested(90000) + "}}", "(" + na + ") ", false},
      {R"({"label":)" + nested(90000) + "}", "(" + na + ") ", false},
      {R"({"label":"Near","shortcutCommand":)" + shortcut + R"(,"extra":)" + nested(62) + "}}", "(Space) Near", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title.toStdString());
    Json ops = Json::array({Json{{"insert", "Before\n"}}, Json{{"insert", Json{{"bookmark", c.data}}}},
                            Json{{"insert", "\nAfter\n"}}});
    auto doc = documentWith(dumpJson(ops));
    ScriptLayoutInput in = inputFor(*doc);
    in.startAtCursor = true;
    const auto r = ScriptLayout::setupScript(in);
    ASSERT_EQ(r.bookmarks.size(), 1u);
    EXPECT_EQ(r.bookmarks[0].title, c.title);
    EXPECT_EQ(r.bookmarks[0].shortcut.has_value(), c.hasShortcut);
    // The data travels in the result map as given, even when it could not be read.
    EXPECT_EQ(ScriptLayout::resultMap(r)["bookmarkOffsets"][0]["bookmarkData"], c.data);
  }
}

TEST(ScriptLayout, LineHeightStretchesEveryVisualLine) {
  auto doc = documentWith(textOps(longLine + "\n"));
  // A line height of 1.5 stretches every visual line of the text to the filler height, not only
  // the first.
  doc->scripts[0]->properties->setPrompterFontHeight(1.5);
  ScriptLayoutInput in = inputFor(*doc, {900, 1080});
  const auto r = ScriptLayout::setupScript(in);
  EXPECT_DOUBLE_EQ(r.fillerLineHeight, 96.0);  // 1.5 x 64
  // The fillers come first, so the text's line is at index fillerLineCount.
  const LineRecord& text = r.lines[size_t(r.fillerLineCount)];
  for (const auto& sub : text.subLineExtents) EXPECT_NEAR(sub.yHeight, 96.0, 1e-6);
}

TEST(ScriptLayout, MarginsAndLetterbox) {
  struct Case {
    const char* mode;
    QSizeF view;
    double left;
    double right;
  };
  const Case cases[] = {
      {"sixteenByNine", {1920, 1080}, 0, 0},     {"fourByThree", {1920, 1080}, 240, 240},
      {"fourByThree", {1000, 1080}, 100, 200},   {"sixteenByNine", {1600, 1080}, 160, 320},
      {"no", {1920, 1080}, 192, 384},            {"fullWidth", {1920, 1080}, 192, 384},
  };
  auto doc = documentWith(textOps("x\n"));
  doc->scripts[0]->properties->setPrompterHorizontalMargin(HorizontalMargin{10, 80});
  doc->scripts[0]->properties->setPrompterShowCueMarker(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    ScriptLayoutInput in = inputFor(*doc, c.view);
    in.fullScreenMode = c.mode;
    const auto r = ScriptLayout::setupScript(in);
    EXPECT_DOUBLE_EQ(r.leftMargin, c.left);
    EXPECT_DOUBLE_EQ(r.rightMargin, c.right);
    EXPECT_DOUBLE_EQ(r.cueMarkerSize, 64.0);
    // What is left scrolls. For example, mode "no" at 1920 gives 1920 − 192 − 384 − 64 = 1280.
    EXPECT_DOUBLE_EQ(r.scrollableWidth, c.view.width() - c.left - c.right - 64.0);
    EXPECT_EQ(r.lines[0].width, r.scrollableWidth);
  }
  ScriptLayoutInput in = inputFor(*doc);
  in.fullScreenMode = "wide";
  // An unknown mode is refused with its name in the message.
  EXPECT_EQ(errorOf(in), "Unexpected fullScreenMode: wide");
}

TEST(ScriptLayout, ControllerTakesTheHostsSizes) {
  auto doc = documentWith(fixtureText("layout/two_bookmarks.json"));
  ScriptLayoutInput hostIn = inputFor(*doc, {1920, 1080});
  hostIn.isHost = true;
  const auto host = ScriptLayout::setupScript(hostIn);
  ASSERT_GT(host.fillerLineCount, 0);

  // The result travels as text between the devices.
  ScriptLayoutInput in = inputFor(*doc, {960, 540});
  in.hostDeviceSize = QSizeF(1920, 1080);
  // The host result goes through dumpJson and parseJson, as it would between devices.
  in.hostResult = parseJson(dumpJson(ScriptLayout::resultMap(host)));
  const auto r = ScriptLayout::setupScript(in);
  EXPECT_EQ(r.remoteViewSize, QSizeF(1920, 1080));
  // The controller draws the host's 1920x1080 view in its own 960x540, so the scale is 0.5.
  EXPECT_DOUBLE_EQ(r.localViewScale, 0.5);
  EXPECT_EQ(r.fillerLineCount, host.fillerLineCount);
  ASSERT_EQ(r.lines.size(), host.lines.size());  // the host's filler lines, none added
  for (size_t i = 0; i < r.lines.size(); ++i) {
    EXPECT_EQ(r.lines[i].width, host.lines[i].width);
    EXPECT_EQ(r.lines[i].height, host.lines[i].height);
  }
  EXPECT_EQ(r.bookmarkOffsets, host.bookmarkOffsets);
  ASSERT_EQ(r.bookmarks.size(), 2u);
  for (size_t k = 0; k < r.bookmarks.size(); ++k) EXPECT_EQ(r.bookmarks[k].y, host.bookmarks[k].y);
  EXPECT_EQ(ScriptLayout::resultMap(r)["script"], ScriptLayout::resultMap(host)["script"]);
  // Only the host's layout is mirrored.
  EXPECT_TRUE(host.isReversed);
  EXPECT_FALSE(r.isReversed);
}

// Found by fuzzing: a script whose only line holds an embed of a kind this system does not draw.
TEST(ScriptLayout, ALineOfAnUndrawnEmbedTakesAnEmptyLinesHeightAndReachesTheController) {
  // The only line of this document holds an embed of a kind that is not drawn.
  auto doc = UniversalDocument::fromText(TestSupport::readFile(TestSupport::fixture(QStringLiteral("fuzz/embed_only_line.kvnd"))));
  auto empty = documentWith(textOps("\n"));
  for (const bool atCursor : {false, true}) {
    SCOPED_TRACE(atCursor ? "starting at the cursor" : "with filler lines");
    ScriptLayoutInput hostIn = inputFor(*doc);
    hostIn.startAtCursor = atCursor;
    const auto host = ScriptLayout::setupScript(hostIn);
    ScriptLayoutInput emptyIn = inputFor(*empty);
    emptyIn.startAtCursor = atCursor;
    const auto emptyLine = ScriptLayout::setupScript(emptyIn);
    ASSERT_EQ(host.lines.size(), emptyLine.lines.size());
    // Each line must be as tall as the matching line of a document holding just an empty line,
    // both with fillers and starting at the cursor.
    for (size_t i = 0; i < host.lines.size(); ++i) EXPECT_EQ(host.lines[i].height, emptyLine.lines[i].height) << i;

    ScriptLayoutInput in = inputFor(*doc, {960, 540});
    in.startAtCursor = atCursor;
    in.hostDeviceSize = QSizeF(1920, 1080);
    in.hostResult = parseJson(dumpJson(ScriptLayout::resultMap(host)));
    // The controller accepts the host's result for this script.
    EXPECT_EQ(errorOf(in), "(no error)");
  }
}

TEST(ScriptLayout, CursorOffsetGivesItsSubLinesPosition) {
  auto doc = documentWith(textOps("First\n" + longLine + "\nLast\n"));
  struct Case {
    int offset;
    int line;
    int subLine;  // -1: none found
  };
  // wrappedEnd is the long line's line break: 6 characters of "First\n", then the text.
  const int wrappedEnd = 6 + int(longLine.size());
  // Setting a cursor offset adds no fillers, so line numbers are script lines. Offsets 0 and 5 are
  // in "First", 6 starts the long line, its break belongs to its last sub-line, the next offset
  // starts "Last", and 100000 lies outside the script.
  for (const Case c : {Case{0, 0, 0}, Case{5, 0, 0}, Case{6, 1, 0}, Case{wrappedEnd, 1, -2},
                       Case{wrappedEnd + 1, 2, 0}, Case{100000, 0, -1}}) {
    SCOPED_TRACE(c.offset);
    ScriptLayoutInput in = inputFor(*doc, {900, 1080});
    in.editorCursorOffset = c.offset;
    const auto r = ScriptLayout::setupScript(in);
    if (c.subLine == -1) {
      EXPECT_FALSE(r.cursorPosition);
      continue;
    }
    const LineRecord& line = r.lines[size_t(c.line)];
    const size_t k = c.subLine == -2 ? line.subLineExtents.size() - 1 : size_t(c.subLine);
    ASSERT_TRUE(r.cursorPosition);
    EXPECT_DOUBLE_EQ(*r.cursorPosition, line.subLineExtents[k].yPos);
  }
}

TEST(ScriptLayout, ResultMapKeysAndNumberKinds) {
  auto doc = documentWith(textOps("Hello\n\n"));
  ScriptLayoutInput in = inputFor(*doc);
  in.startAtCursor = true;
  const auto r = ScriptLayout::setupScript(in);
  const Json map = ScriptLayout::resultMap(r);
  // What travels is the diagnostics' sizes; the lines stay with the device that laid them out.
  Json sizes = ScriptLayout::diag(r);
  sizes.erase("lines");
  EXPECT_EQ(map["diag"], sizes);
  // Lists keys in the order items() yields them, so the checks below also fix their order.
  auto keys = [](const Json& object) {
    std::vector<std::string> out;
    for (const auto& item : object.items()) out.push_back(item.key());
    return out;
  };
  using Keys = std::vector<std::string>;
  EXPECT_EQ(keys(map), (Keys{"diag", "script", "bookmarkOffsets", "lineDimensions"}));
  const Json diag = ScriptLayout::diag(r);
  EXPECT_EQ(keys(diag), (Keys{"remoteViewSize.width", "remoteViewSize.height", "localViewSize.width",
                              "localViewSize.height", "scaleWidth", "scaleHeight", "localViewScale", "leftMargin",
                              "rightMargin", "cueMarkerSize", "scrollableWidth", "_fillerLineHeight",
                              "_fillerLineCount", "_allLinesHeight", "lines.length", "lines"}));
  const Json& line = diag["lines"][0];
  EXPECT_EQ(keys(line), (Keys{"plainText", "length", "yPos", "width", "height", "subLines"}));
  EXPECT_EQ(keys(line["subLines"][0]), (Keys{"text", "index", "offsetRanges", "yPos", "yHeight"}));
  EXPECT_EQ(keys(map["lineDimensions"][0]), (Keys{"width", "height"}));
  EXPECT_EQ(keys(map["script"]), (Keys{"name", "properties", "document"}));

  // Only these keys may hold integers; every other number must be floating-point. The check goes
  // into array entries, which is how lines and sub-lines get checked.
  const std::set<std::string> integers{"_fillerLineCount", "lines.length", "length", "index"};
  auto checkKinds = [&](const Json& object, auto&& self) -> void {
    for (const auto& [key, value] : object.items()) {
      if (value.is_number()) {
        EXPECT_EQ(value.is_number_integer(), integers.count(key) == 1) << key;
      }
      if (value.is_array())
        for (const Json& entry : value) self(entry, self);
    }
  };
  checkKinds(diag, checkKinds);
  checkKinds(map["lineDimensions"][0], checkKinds);
  EXPECT_EQ(line["plainText"], "Hello\n");
  EXPECT_EQ(line["length"], 6);
  // Offset ranges travel as "start-end" text: "0-5" covers "Hello\n", and the empty line's break
  // alone is "6-6".
  EXPECT_EQ(line["subLines"][0]["offsetRanges"], "0-5");
  EXPECT_EQ(diag["lines"][1]["subLines"][0]["offsetRanges"], "6-6");
  // The empty second line's single sub-line has index 2, one after Hello's.
  EXPECT_EQ(diag["lines"][1]["subLines"][0]["index"], 2);
}

TEST(ScriptLayout, LookOfTheRun) {
  auto doc = documentWith(textOps("x\n"));
  ScriptLayoutInput in = inputFor(*doc);
  QString asked;
  // The validator receives the display name "Play Arrow", and the image name it returns is what
  // the result shows.
  in.cueMarkerImageValidator = [&](const QString& name) {
    asked = name;
    return QStringLiteral("play_arrow");
  };
  const auto plain = ScriptLayout::setupScript(in);
  QMatrix4x4 perspective;
  // The reference matrix is the identity with 0.001 at (3, 2).
  perspective(3, 2) = 0.001f;
  EXPECT_FALSE(plain.isReversed);
  EXPECT_EQ(plain.matrixLine, perspective);
  EXPECT_EQ(asked, "Play Arrow");
  EXPECT_EQ(plain.cueMarkerImage, "play_arrow");
  EXPECT_DOUBLE_EQ(plain.cueMarkerVerticalPercentage, 0.5);
  EXPECT_EQ(plain.cueMarkerColor, QColor::fromRgba(0xFF4CAF50));
  EXPECT_EQ(plain.backgroundColor, QColor(Qt::black));
  EXPECT_DOUBLE_EQ(plain.indicatorOpacity, 0.6);
  EXPECT_TRUE(plain.showSpeedIndicator && plain.showDirectionIndicator);
  EXPECT_EQ(plain.progressIndicatorType, ProgressIndicatorTypes::percentage);

  in.isHost = true;
  const auto mirrored = ScriptLayout::setupScript(in);
  EXPECT_TRUE(mirrored.isReversed);
  // Mirrored on the host, the x axis maps to −1 and the (3, 2) entry changes sign.
  const QVector3D right = mirrored.matrixLine.map(QVector3D(1, 0, 0));
  EXPECT_NEAR(right.x(), -1.0, 1e-6);
  EXPECT_NEAR(mirrored.matrixLine(3, 2), -0.001, 1e-9);  // the perspective turns with the line

  // A cue-marker image that is not offered stops the set-up and leaves the document as it was.
  doc->activeScriptIndex = std::nullopt;
  in.cueMarkerImageValidator = [](const QString& name) -> QString {
    throw std::invalid_argument("Unknown cue marker image: " + toStd(name));
  };
  // The validator's exception stops the set-up, and activeScriptIndex stays unset.
  EXPECT_EQ(errorOf(in), "Unknown cue marker image: Play Arrow");
  EXPECT_FALSE(doc->activeScriptIndex);
  in.cueMarkerImageValidator = nullptr;
  // Without a validator, set-up succeeds and sets activeScriptIndex to 0.
  ScriptLayout::setupScript(in);
  EXPECT_EQ(doc->activeScriptIndex, 0);
}

TEST(ScriptLayout, BadSizesAndIndexesAreRefused) {
  auto doc = documentWith(textOps("x\n"));
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    int index;
    QSizeF view;
    std::optional<QSizeF> host;
    const char* error;
  };
  const Case cases[] = {
      {1, {1920, 1080}, {}, "Script index out of range: 1 (the document has 1 scripts)"},
      {-1, {1920, 1080}, {}, "Script index out of range: -1 (the document has 1 scripts)"},
      {0, {nan, 1080}, {}, "Invalid view size: nan x 1080"},
      {0, {1920, -1}, {}, "Invalid view size: 1920 x -1"},
      {0, {1920, 1080}, QSizeF(0, 1080), "Invalid host screen size: 0 x 1080"},
      {0, {1920, 1080}, QSizeF(1920, inf), "Invalid host screen size: 1920 x inf"},
  };
  for (const Case& c : cases) {
    ScriptLayoutInput in = inputFor(*doc, c.view);
    in.scriptIndex = c.index;
    in.hostDeviceSize = c.host;
    EXPECT_EQ(errorOf(in), c.error);
  }
  // A default input has no document and is refused before anything else.
  ScriptLayoutInput none;
  EXPECT_EQ(errorOf(none), "Script layout: no document");
}

TEST(ScriptLayout, BadHostResultsAreRefused) {
  auto doc = documentWith(textOps("a\nb\n"));
  ScriptLayoutInput hostIn = inputFor(*doc);
  hostIn.startAtCursor = true;
  // Every case spoils its own copy of this valid map, so exactly one fault is tested at a time.
  const Json good = ScriptLayout::resultMap(ScriptLayout::setupScript(hostIn));
  struct Case {
    const char* what;
    std::function<void(Json&)> spoil;
    const char* error;
  };
  const Case cases[] = {
      {"not an object", [](Json& j) { j = Json::array(); }, "Invalid host result: not an object"},
      {"no script", [](Json& j) { j.erase("script"); }, "Invalid host result: the result has no \"script\""},
      {"bad script", [](Json& j) { j["script"]["document"] = Json::array(); },
       "Invalid host result: Invalid script: The operation list is empty"},
      {"integer width", [](Json& j) { j["lineDimensions"][1]["width"] = 1920; },
       "Invalid host result: line dimension 1 \"width\" is not a floating-point number"},
      {"zero height", [](Json& j) { j["lineDimensions"][0]["height"] = 0.0; },
       "Invalid host result: line dimension 0 \"height\" is not finite and positive: 0"},
      {"negative width", [](Json& j) { j["lineDimensions"][0]["width"] = -3.5; },
       "Invalid host result: line dimension 0 \"width\" is not finite and positive: -3.5"},
      {"missing line", [](Json& j) { j["lineDimensions"].erase(1); },
       "Invalid host result: no line dimensions for line 1 of 2"},
      {"no height", [](Json& j) { j["lineDimensions"][0].erase("height"); },
       "Invalid host result: line dimension 0 has no \"height\""},
      {"real offset", [](Json& j) { j["bookmarkOffsets"] = Json::parse(R"([{"bookmarkData":"{}","documentOffset":2.0}])"); },
       "Invalid host result: bookmark offset 0 \"documentOffset\" is not an integer"},
      {"data not text", [](Json& j) { j["bookmarkOffsets"] = Json::parse(R"([{"bookmarkData":1,"documentOffset":2}])"); },
       "Invalid host result: bookmark offset 0 \"bookmarkData\" is not a text"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Json spoilt = good;
    c.spoil(spoilt);
    ScriptLayoutInput in = inputFor(*doc, {960, 540});
    in.hostDeviceSize = QSizeF(1920, 1080);
    in.hostResult = spoilt;
    EXPECT_EQ(errorOf(in), c.error);
  }
}

// Lines alike (text, alignment, no formats) are measured once; every copy still gets its own
// offsets and places, and lines that differ in alignment or formats are measured for themselves.
TEST(ScriptLayout, RepeatedLinesShareOneMeasureAndKeepTheirOwnOffsets) {
  Json ops = Json::array();
  // Adds one script line: the text with optional text attributes, then its break with optional
  // line attributes.
  auto line = [&ops](const QString& text, Json lineAttributes = nullptr, Json textAttributes = nullptr) {
    Json insert{{"insert", toStd(text)}};
    if (!textAttributes.is_null()) insert["attributes"] = textAttributes;
    ops.push_back(insert);
    Json end{{"insert", "\n"}};
    if (!lineAttributes.is_null()) end["attributes"] = lineAttributes;
    ops.push_back(end);
  };
  line(longLine);
  line(QStringLiteral("Cue"));
  line(longLine);
  line(longLine, Json{{"align", "center"}});
  line(longLine, nullptr, Json{{"bold", true}});
  line(QStringLiteral("Cue"));
  auto doc = documentWith(dumpJson(ops));
  ScriptLayoutInput in = inputFor(*doc);
  // The cursor setting also keeps line indexes equal to script lines.
  in.editorCursorOffset = 0;  // no filler lines
  const ScriptLayoutResult r = ScriptLayout::setupScript(in);
  ASSERT_EQ(r.lines.size(), 6u);
  const LineRecord& first = r.lines[0];
  ASSERT_GT(first.subLineCount(), 1);
  EXPECT_EQ(r.lines[2].layout, first.layout);
  EXPECT_EQ(r.lines[5].layout, r.lines[1].layout);
  EXPECT_NE(r.lines[3].layout, first.layout);
  EXPECT_NE(r.lines[4].layout, first.layout);
  // Each line's sub-lines are what measuring it alone gives, at its own offset and height.
  const PrompterTextStyle style = PrompterTextStyle::fromProperties(*Properties::defaults());
  for (size_t i = 0; i < r.lines.size(); ++i) {
    SCOPED_TRACE(i);
    const LineRecord& l = r.lines[i];
    // Each line is measured alone with its own formats and alignment, and the shared-layout result
    // must match that measure.
    const LineMeasure m = LineMeasurer::measure(l.text, style.formatsOf(l.line), style, r.scrollableWidth,
                                                l.line.blockFormat().alignment());
    ASSERT_EQ(size_t(l.subLineCount()), m.endOffsets.size());
    // A line starts one after the previous line's break, or at 0 for the first line.
    const qsizetype start = i == 0 ? 0 : r.lines[i - 1].offsetRanges.back().end + 1;
    EXPECT_EQ(l.offsetRanges.front().start, start);
    for (size_t k = 0; k < m.endOffsets.size(); ++k) {
      EXPECT_EQ(l.offsetRanges[k].end, start + m.endOffsets[k]);
      // Sub-line positions are the measure's offsets added to the line's own yPos, so shared
      // layouts still sit at their own places.
      EXPECT_DOUBLE_EQ(l.subLineExtents[k].yPos, l.yPos + m.subLineOffsets[k]);
      EXPECT_DOUBLE_EQ(l.subLineExtents[k].yHeight, m.subLineHeights[k]);
      // All sub-lines but the last are compared here. The last one also carries the line break and
      // is checked after the loop.
      if (k + 1 < m.endOffsets.size()) {
        const SubLineRange& range = l.offsetRanges[k];
        EXPECT_EQ(l.subLineTexts[k], l.text.mid(range.start - start, range.end - range.start + 1));
      }
    }
    EXPECT_EQ(l.subLineTexts.back(), l.text.mid(l.offsetRanges.back().start - start) + QLatin1Char('\n'));
  }
}

// The formats of a layout pass come from one cache per document: the same mapping as the style's
// own, once per format, and a cache handed another document starts over.
TEST(ScriptLayout, TheFormatCacheMapsLikeTheStyleAndStartsOverForAnotherDocument) {
  const PrompterTextStyle style = PrompterTextStyle::fromProperties(*Properties::defaults());
  auto bold = documentWith(dumpJson(Json::array({Json{{"insert", "Now"}, {"attributes", Json{{"bold", true}}}},
                                                 Json{{"insert", " the news\n"}}})));
  auto italic = documentWith(dumpJson(Json::array({Json{{"insert", "Now"}, {"attributes", Json{{"italic", true}}}},
                                                   Json{{"insert", " the news\n"}}})));
  PrompterTextStyle::FormatCache cache;
  // Bold, then italic, then bold again through one cache. Each time the cached formats must equal
  // a fresh mapping, so the italic document does not get the bold format.
  for (auto* doc : {bold.get(), italic.get(), bold.get()}) {
    const QTextBlock block = doc->scripts[0]->document()->firstBlock();
    QString text;
    // The cached call also hands back the block's text through the pointer.
    const auto cached = style.formatsOf(block, cache, &text);
    const auto fresh = style.formatsOf(block);
    EXPECT_EQ(text, block.text());
    ASSERT_EQ(cached.size(), 1);
    ASSERT_EQ(fresh.size(), 1);
    EXPECT_EQ(cached[0].start, 0);
    EXPECT_EQ(cached[0].length, 3);
    EXPECT_EQ(cached[0].format, fresh[0].format);
  }
}
