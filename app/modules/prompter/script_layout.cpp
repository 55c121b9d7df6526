#include "modules/prompter/script_layout.h"

#include <QHash>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <cmath>
#include <optional>
#include <unordered_map>
#include <vector>
#include "globals/models/bookmark_embed.h"
#include "globals/models/properties.h"
#include "globals/models/rich_text_codec.h"
#include "globals/models/soft_line_ends.h"
#include "globals/models/universal_document.h"
#include "globals/models/universal_script.h"
#include "modules/prompter/models/line_measurer.h"

namespace {
enum class Letterbox { none, fourByThree, sixteenByNine };

[[noreturn]] void fail(const std::string& message) { throw std::invalid_argument(message); }

std::string number(double v) { return QString::number(v).toStdString(); }

Letterbox letterboxOf(const QString& mode) {
  if (mode == QLatin1String("no") || mode == QLatin1String("fullWidth")) return Letterbox::none;
  if (mode == QLatin1String("fourByThree")) return Letterbox::fourByThree;
  if (mode == QLatin1String("sixteenByNine")) return Letterbox::sixteenByNine;
  fail("Unexpected fullScreenMode: " + toStd(mode));
}

bool finiteSize(const QSizeF& s) { return std::isfinite(s.width()) && std::isfinite(s.height()); }

// A ratio whose divisor is no usable size is neutral rather than infinite.
double ratio(double numerator, double divisor) { return divisor > 0.0 ? numerator / divisor : 1.0; }

const Json& member(const Json& object, const char* key, const std::string& where) {
  const auto it = object.find(key);
  if (it == object.end()) fail("Invalid host result: " + where + " has no \"" + key + "\"");
  return *it;
}

double hostSize(const Json& entry, const char* key, size_t index) {
  const std::string where = "line dimension " + std::to_string(index);
  const Json& v = member(entry, key, where);
  if (!v.is_number_float()) fail("Invalid host result: " + where + " \"" + key + "\" is not a floating-point number");
  const double d = v.get<double>();
  if (!std::isfinite(d) || d <= 0.0)
    fail("Invalid host result: " + where + " \"" + key + "\" is not finite and positive: " + number(d));
  return d;
}

// The script itself, or a copy with its long lines joined back from their pieces.
std::shared_ptr<UniversalScript> wholeLinesOf(std::shared_ptr<UniversalScript> script) {
  std::unique_ptr<QTextDocument> joined = SoftLineEnds::joinedCopy(*script->document());
  if (!joined) return script;
  return std::make_shared<UniversalScript>(script->name, script->properties ? script->properties->clone() : Properties::defaults(),
                                           std::move(joined));
}

// The data of a line that holds nothing but a bookmark embed.
std::optional<QString> bookmarkDataOfLine(const QTextBlock& block) {
  if (block.length() != 2 || block.text().at(0) != QChar::ObjectReplacementCharacter) return std::nullopt;
  return RichTextCodec::bookmarkDataOf(block.begin().fragment().charFormat());
}

Json diagOf(const ScriptLayoutResult& r, bool withLines) {
  Json diag = Json::object();
  diag["remoteViewSize.width"] = r.remoteViewSize.width();
  diag["remoteViewSize.height"] = r.remoteViewSize.height();
  diag["localViewSize.width"] = r.localViewSize.width();
  diag["localViewSize.height"] = r.localViewSize.height();
  diag["scaleWidth"] = r.scaleWidth;
  diag["scaleHeight"] = r.scaleHeight;
  diag["localViewScale"] = r.localViewScale;
  diag["leftMargin"] = r.leftMargin;
  diag["rightMargin"] = r.rightMargin;
  diag["cueMarkerSize"] = r.cueMarkerSize;
  diag["scrollableWidth"] = r.scrollableWidth;
  diag["_fillerLineHeight"] = r.fillerLineHeight;
  diag["_fillerLineCount"] = r.fillerLineCount;
  diag["_allLinesHeight"] = r.allLinesHeight;
  diag["lines.length"] = static_cast<qint64>(r.lines.size());
  if (!withLines) return diag;
  Json lines = Json::array();
  for (const LineRecord& line : r.lines) {
    const QString& text = line.text;
    Json l = Json::object();
    l["plainText"] = toStd(text + QLatin1Char('\n'));
    l["length"] = static_cast<qint64>(text.size() + 1);
    l["yPos"] = line.yPos;
    l["width"] = line.width;
    l["height"] = line.height;
    Json subs = Json::array();
    for (qsizetype k = 0; k < line.offsetRanges.size(); ++k) {
      Json s = Json::object();
      s["text"] = toStd(line.subLineTexts[k]);
      s["index"] = line.subLineIndexes[k];
      s["offsetRanges"] = std::to_string(line.offsetRanges[k].start) + "-" + std::to_string(line.offsetRanges[k].end);
      s["yPos"] = line.subLineExtents[k].yPos;
      s["yHeight"] = line.subLineExtents[k].yHeight;
      subs.push_back(std::move(s));
    }
    l["subLines"] = std::move(subs);
    lines.push_back(std::move(l));
  }
  diag["lines"] = std::move(lines);
  return diag;
}

}  // namespace

Json ScriptLayout::diag(const ScriptLayoutResult& r) { return diagOf(r, true); }

Json ScriptLayout::resultMap(const ScriptLayoutResult& r) {
  Json map = Json::object();
  // The controller reads the script, the bookmarks and the line sizes; the sizes of the run are
  // all it keeps of the host's diagnostics. The lines and their texts stay here: they would carry
  // the script twice more, and each of them costs the host a tree of small objects while it writes them.
  map["diag"] = diagOf(r, false);
  map["script"] = laidOutScript(r)->toJson();
  Json offsets = Json::array();
  for (const BookmarkOffset& b : r.bookmarkOffsets)
    offsets.push_back(Json{{"bookmarkData", toStd(b.bookmarkData)}, {"documentOffset", b.documentOffset}});
  map["bookmarkOffsets"] = std::move(offsets);
  Json dims = Json::array();
  for (const LineRecord& line : r.lines) dims.push_back(Json{{"width", line.width}, {"height", line.height}});
  map["lineDimensions"] = std::move(dims);
  return map;
}

std::shared_ptr<UniversalScript> ScriptLayout::laidOutScript(const ScriptLayoutResult& r) {
  if (r.sourceIsLaidOut || !r.sourceScript) return r.sourceScript;
  std::vector<BookmarkOffset> bookmarks;
  const UniversalScript& source = *r.sourceScript;
  return std::make_shared<UniversalScript>(
      source.name, source.properties ? source.properties->clone() : Properties::defaults(),
      copyForLayout(*source.document(), r.fillerLineCount, bookmarks));
}

ScriptLayout::HostResult ScriptLayout::readHostResult(const Json& result) {
  if (!result.is_object()) fail("Invalid host result: not an object");
  HostResult out;
  const Json& script = member(result, "script", "the result");
  try {
    out.script = wholeLinesOf(UniversalScript::fromJson(script));
  } catch (const std::exception& e) {
    fail(std::string("Invalid host result: ") + e.what());
  }
  const Json& offsets = member(result, "bookmarkOffsets", "the result");
  if (!offsets.is_array()) fail("Invalid host result: \"bookmarkOffsets\" is not a list");
  for (size_t i = 0; i < offsets.size(); ++i) {
    const std::string where = "bookmark offset " + std::to_string(i);
    if (!offsets[i].is_object()) fail("Invalid host result: " + where + " is not an object");
    const Json& data = member(offsets[i], "bookmarkData", where);
    const Json& offset = member(offsets[i], "documentOffset", where);
    if (!data.is_string()) fail("Invalid host result: " + where + " \"bookmarkData\" is not a text");
    if (!offset.is_number_integer()) fail("Invalid host result: " + where + " \"documentOffset\" is not an integer");
    out.bookmarkOffsets.push_back({fromStd(data.get<std::string>()), offset.get<qint64>()});
  }
  const Json& dims = member(result, "lineDimensions", "the result");
  if (!dims.is_array()) fail("Invalid host result: \"lineDimensions\" is not a list");
  for (size_t i = 0; i < dims.size(); ++i) {
    if (!dims[i].is_object()) fail("Invalid host result: line dimension " + std::to_string(i) + " is not an object");
    const double width = hostSize(dims[i], "width", i);
    out.lineDimensions.emplace_back(width, hostSize(dims[i], "height", i));
  }
  const int lineCount = out.script->document()->blockCount();
  if (out.lineDimensions.size() < static_cast<size_t>(lineCount))
    fail("Invalid host result: no line dimensions for line " + std::to_string(out.lineDimensions.size()) + " of " +
         std::to_string(lineCount));
  return out;
}

std::unique_ptr<QTextDocument> ScriptLayout::copyForLayout(const QTextDocument& source, int fillerCount,
                                                          std::vector<BookmarkOffset>& bookmarks) {
  auto copy = std::make_unique<QTextDocument>();
  copy->setUndoRedoEnabled(false);
  copy->setDefaultFont(source.defaultFont());
  QTextCursor cursor(copy.get());
  cursor.beginEditBlock();
  bool first = true;
  auto openLine = [&](const QTextBlockFormat& format, const QTextCharFormat& charFormat) {
    if (first) {
      cursor.setBlockFormat(format);
      cursor.setBlockCharFormat(charFormat);
      first = false;
    } else {
      cursor.insertBlock(format, charFormat);
    }
  };
  for (int i = 0; i < fillerCount; ++i) openLine(QTextBlockFormat(), QTextCharFormat());
  for (QTextBlock block = source.begin(); block.isValid(); block = block.next()) {
    openLine(block.blockFormat(), block.charFormat());
    // A line of nothing but a bookmark embed stays, empty, as the place the bookmark jumps to.
    if (const auto data = bookmarkDataOfLine(block)) {
      bookmarks.push_back({*data, cursor.position()});
      continue;
    }
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      if (fragment.isValid()) cursor.insertText(fragment.text(), fragment.charFormat());
    }
  }
  for (int i = 0; i < fillerCount; ++i) openLine(QTextBlockFormat(), QTextCharFormat());
  cursor.endEditBlock();
  copy->setModified(false);
  return copy;
}

std::optional<std::pair<int, int>> ScriptLayout::findSubLine(const std::vector<LineRecord>& lines, qsizetype offset) {
  for (size_t i = 0; i < lines.size(); ++i) {
    const auto& ranges = lines[i].offsetRanges;
    if (ranges.empty() || offset > ranges.back().end) continue;
    for (qsizetype k = 0; k < ranges.size(); ++k)
      if (ranges[k].start <= offset && offset <= ranges[k].end) return std::make_pair(int(i), int(k));
  }
  return std::nullopt;
}

ScriptLayoutResult ScriptLayout::setupScript(const ScriptLayoutInput& in) {
  if (!in.document) fail("Script layout: no document");
  UniversalDocument& document = *in.document;
  const int scriptCount = static_cast<int>(document.scripts.size());
  if (in.scriptIndex < 0 || in.scriptIndex >= scriptCount)
    fail("Script index out of range: " + std::to_string(in.scriptIndex) + " (the document has " +
         std::to_string(scriptCount) + " scripts)");
  if (!finiteSize(in.localViewSize) || in.localViewSize.width() < 0.0 || in.localViewSize.height() < 0.0)
    fail("Invalid view size: " + number(in.localViewSize.width()) + " x " + number(in.localViewSize.height()));
  if (in.hostDeviceSize && (!finiteSize(*in.hostDeviceSize) || in.hostDeviceSize->width() <= 0.0 ||
                            in.hostDeviceSize->height() <= 0.0))
    fail("Invalid host screen size: " + number(in.hostDeviceSize->width()) + " x " +
         number(in.hostDeviceSize->height()));
  const Letterbox letterbox = letterboxOf(in.fullScreenMode);
  std::optional<HostResult> host;
  if (in.hostResult) host = readHostResult(*in.hostResult);

  ScriptLayoutResult r;
  // The host's script already holds its filler lines and no bookmark embeds; a local script is
  // copied with both done, so the prompter's document keeps the script as the editor gave it.
  const UniversalScript& source =
      host ? *host->script : *document.scripts[static_cast<size_t>(in.scriptIndex)];
  const std::shared_ptr<Properties> sourceProperties =
      source.properties ? source.properties : Properties::defaults();
  const Properties& props = *sourceProperties;
  r.initialScrollPaused = props.prompterInitialScrollPaused().value;
  r.initialSpeedIndex = props.prompterInitialSpeedIndex().value;

  // Sizes.
  r.localViewSize = in.localViewSize;
  r.remoteViewSize = in.hostDeviceSize ? *in.hostDeviceSize : in.localViewSize;
  const double width = r.remoteViewSize.width();
  const double height = r.remoteViewSize.height();
  r.scaleWidth = ratio(r.localViewSize.width(), width);
  r.scaleHeight = ratio(r.localViewSize.height(), height);
  r.localViewScale = std::min(r.scaleWidth, r.scaleHeight);

  r.textStyle = PrompterTextStyle::fromProperties(props);
  const PrompterTextStyle& style = *r.textStyle;

  // Margins, letterbox and cue marker.
  const HorizontalMargin margin = props.prompterHorizontalMargin().value;
  r.leftMargin = margin.item1 / 100.0 * width;
  r.rightMargin = (100.0 - margin.item2) / 100.0 * width;
  if (letterbox != Letterbox::none) {
    const double contentWidth = letterbox == Letterbox::fourByThree ? height / 3.0 * 4.0 : height / 9.0 * 16.0;
    if (width >= contentWidth) r.leftMargin = r.rightMargin = (width - contentWidth) / 2.0;
  }
  r.cueMarkerSize = props.prompterShowCueMarker().value ? props.prompterCueMarkerSize().value : 0.0;
  r.scrollableWidth = width - (r.leftMargin + r.rightMargin + r.cueMarkerSize);

  // Filler lines let the first line start at, and the last line scroll up to, the view's top.
  r.startAtCursor = in.startAtCursor || in.editorCursorOffset != -1 || in.voiceScrollOn;
  if (!r.startAtCursor) {
    r.fillerLineHeight = LineMeasurer::measure(QString(), {}, style, r.scrollableWidth).height;
    if (r.fillerLineHeight > 0.0 && height >= 2.0 * r.fillerLineHeight)
      r.fillerLineCount = static_cast<int>(std::min(std::floor(height / r.fillerLineHeight) - 1.0, 1.0e6));
  }
  // The prompter's document keeps the script as the editor gave it: a local script's filler lines
  // and removed bookmark embeds exist only in the layout (laidOutScript() builds that script on
  // request), while a host's script already holds its filler lines and no embeds.
  r.sourceIsLaidOut = host.has_value();
  r.sourceScript = host ? host->script : document.scripts[static_cast<size_t>(in.scriptIndex)];
  // The prompter reads a line that the editor holds in pieces as the one line it is.
  if (!host) r.sourceScript = wholeLinesOf(r.sourceScript);
  if (host) r.bookmarkOffsets = host->bookmarkOffsets;
  const QTextDocument& doc = *r.sourceScript->document();
  const int virtualFillers = host ? 0 : r.fillerLineCount;

  // Lines and their sub-lines, in three passes: the script's lines are read, the distinct ones
  // shaped, and the records made. Each pass runs the same code line after line, so shaping keeps
  // its code and its font tables in the processor's caches rather than taking turns with the
  // reading of the document and the making of the records.
  const size_t lineCount = static_cast<size_t>(doc.blockCount() + 2 * virtualFillers);
  r.lines.reserve(lineCount);

  // What a line is shaped from. Lines of the same plain text and alignment measure alike: the
  // first one's shape serves the others (blank lines, repeated cues), so each distinct line is
  // shaped once. A host's lines take the sizes it sends, so each is shaped for itself.
  struct Shape {
    QString text;
    QList<QTextLayout::FormatRange> formats;
    Qt::Alignment alignment;
  };
  const size_t blockCount = static_cast<size_t>(doc.blockCount());
  std::vector<Shape> shapes;
  shapes.reserve(blockCount + 1);  // the filler lines share one
  std::vector<size_t> shapeOf;  // of each line
  shapeOf.reserve(lineCount);
  struct Seen {
    size_t shape;
    Qt::Alignment alignment;
  };
  QHash<QString, Seen> seen;
  if (!host) seen.reserve(qsizetype(blockCount));
  auto plainShape = [&](const QString& text, Qt::Alignment alignment) {
    if (!host) {
      if (const auto it = seen.constFind(text); it != seen.cend() && it->alignment == alignment) return it->shape;
      seen.insert(text, {shapes.size(), alignment});
    }
    shapes.push_back({text, {}, alignment});
    return shapes.size() - 1;
  };

  // Reading: each line's block, text and shape; a local script's bookmark lines give their offsets.
  qsizetype offset = 0;  // in the laid-out script
  const size_t fillerShape = shapes.size();
  if (virtualFillers > 0) shapes.push_back({QString(), {}, Qt::AlignLeft});
  auto addFillers = [&] {
    for (int i = 0; i < virtualFillers; ++i) {
      r.lines.emplace_back();
      shapeOf.push_back(fillerShape);
    }
    offset += virtualFillers;
  };
  PrompterTextStyle::FormatCache formatCache;
  addFillers();
  for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
    LineRecord& record = r.lines.emplace_back();
    record.line = block;
    if (!host) {
      if (const auto data = bookmarkDataOfLine(block)) {
        // The embed leaves the text; its line stays, empty, as the place the bookmark jumps to.
        r.bookmarkOffsets.push_back({*data, offset});
        shapeOf.push_back(plainShape(QString(), Qt::AlignLeft));
        offset += 1;
        continue;
      }
    }
    QList<QTextLayout::FormatRange> ranges = style.formatsOf(block, formatCache, &record.text);
    // Each line keeps the alignment the editor shows it with.
    const Qt::Alignment alignment = block.blockFormat().alignment();
    if (ranges.isEmpty()) {
      shapeOf.push_back(plainShape(record.text, alignment));
    } else {
      shapeOf.push_back(shapes.size());
      shapes.push_back({record.text, std::move(ranges), alignment});
    }
    offset += record.text.size() + 1;
  }
  addFillers();

  // Shaping: every shape's sub-lines, one shape after another in the same lists.
  struct Shaped {
    size_t first;  // in the lists below
    size_t count;
    double height;
    std::shared_ptr<const QTextLayout> layout;  // until the first line of this shape takes it
    std::optional<size_t> firstLine;            // that line
  };
  std::vector<Shaped> shaped;
  shaped.reserve(shapes.size());
  std::vector<qsizetype> endOffsets;
  std::vector<double> subLineOffsets;
  std::vector<double> subLineHeights;
  endOffsets.reserve(shapes.size());
  subLineOffsets.reserve(shapes.size());
  subLineHeights.reserve(shapes.size());
  LineMeasure scratch;
  for (const Shape& shape : shapes) {
    LineMeasurer::measureInto(scratch, shape.text, shape.formats, style, r.scrollableWidth, shape.alignment);
    shaped.push_back({endOffsets.size(), scratch.endOffsets.size(), scratch.height, std::move(scratch.layout), {}});
    endOffsets.insert(endOffsets.end(), scratch.endOffsets.begin(), scratch.endOffsets.end());
    subLineOffsets.insert(subLineOffsets.end(), scratch.subLineOffsets.begin(), scratch.subLineOffsets.end());
    subLineHeights.insert(subLineHeights.end(), scratch.subLineHeights.begin(), scratch.subLineHeights.end());
  }

  // Records: each line's place in the scroll range and its sub-lines.
  std::unordered_map<qint64, size_t> bookmarkAt;
  for (size_t i = 0; i < r.bookmarkOffsets.size(); ++i) bookmarkAt.emplace(r.bookmarkOffsets[i].documentOffset, i);
  offset = 0;
  int subLineNumber = 0;
  for (size_t lineIndex = 0; lineIndex < r.lines.size(); ++lineIndex) {
    LineRecord& record = r.lines[lineIndex];
    Shaped& m = shaped[shapeOf[lineIndex]];
    const qsizetype lineStart = offset;
    if (const auto b = bookmarkAt.find(lineStart); b != bookmarkAt.end()) {
      const QString& data = r.bookmarkOffsets[b->second].bookmarkData;
      r.bookmarks.push_back({BookmarkEmbed::formatTitle(data), BookmarkEmbed::getShortcut(data), r.allLinesHeight});
    }
    const QString& text = record.text;
    record.yPos = r.allLinesHeight;
    record.width = host ? host->lineDimensions[lineIndex].width() : r.scrollableWidth;
    record.height = host ? host->lineDimensions[lineIndex].height() : m.height;
    record.offsetRanges.reserve(m.count);
    record.subLineExtents.reserve(m.count);
    record.subLineIndexes.reserve(m.count);
    qsizetype running = lineStart;
    for (size_t k = 0; k < m.count; ++k) {
      const qsizetype end = lineStart + endOffsets[m.first + k];
      record.offsetRanges.push_back({running, end});
      record.subLineIndexes.push_back(++subLineNumber);
      record.subLineExtents.push_back({r.allLinesHeight + subLineOffsets[m.first + k], subLineHeights[m.first + k]});
      running = end + 1;
    }
    if (m.firstLine) {
      // A line of the same text: its sub-line texts and layout are the first one's.
      const LineRecord& first = r.lines[*m.firstLine];
      record.subLineTexts = first.subLineTexts;
      record.layout = first.layout;
    } else {
      record.subLineTexts.reserve(m.count);
      for (size_t k = 0; k < m.count; ++k) {
        const SubLineRange& range = record.offsetRanges[k];
        // Only the last sub-line reaches the line break.
        record.subLineTexts.push_back(k + 1 < m.count ? text.mid(range.start - lineStart, range.end - range.start + 1)
                                                      : text.mid(range.start - lineStart) + QLatin1Char('\n'));
      }
      record.layout = std::move(m.layout);
      m.firstLine = lineIndex;
    }
    offset = lineStart + text.size() + 1;
    r.allLinesHeight += record.height;
  }

  if (in.editorCursorOffset != -1) {
    if (const auto found = findSubLine(r.lines, in.editorCursorOffset))
      r.cursorPosition = r.lines[size_t(found->first)].subLineExtents[size_t(found->second)].yPos;
  }

  // Colours, mirroring, cue marker and indicators.
  r.backgroundColor = QColor::fromRgba(props.prompterBackgroundColor().value.value);
  r.isReversed = in.isHost ? props.prompterReverseTextOnHost().value : props.prompterReverseTextOnController().value;
  r.matrixLine.setToIdentity();
  r.matrixLine(3, 2) = 0.001f;
  if (r.isReversed) r.matrixLine.rotate(180.0f, 0.0f, 1.0f, 0.0f);
  r.cueMarkerVerticalPercentage = props.prompterCueMarkerVerticalPosition().value / 100.0;
  const QString imageName = props.prompterCueMarkerImage().value;
  r.cueMarkerImage = in.cueMarkerImageValidator ? in.cueMarkerImageValidator(imageName) : imageName;
  r.cueMarkerColor = QColor::fromRgba(props.prompterCueMarkerColor().value.value);
  r.progressIndicatorType = props.prompterProgressIndicatorType().value;
  r.showSpeedIndicator = props.prompterShowSpeedIndicator().value;
  r.showDirectionIndicator = props.prompterShowDirectionIndicator().value;
  r.indicatorOpacity = props.prompterIndicatorOpacity().value / 10.0;

  document.activeScriptIndex = in.scriptIndex;
  return r;
}
