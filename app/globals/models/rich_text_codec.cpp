#include "globals/models/rich_text_codec.h"

#include <QBrush>
#include <QtAlgorithms>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <unordered_map>
#include "globals/models/soft_line_ends.h"

namespace {
using Canonical = std::function<Json(const Json& stored)>;

[[noreturn]] void refuse(const std::string& message) { throw std::invalid_argument(message); }

// A document is filled a piece of about this many characters at a time, so that a fill on a worker
// stops soon after it is cancelled.
constexpr qsizetype fillPieceLength = qsizetype(1) << 20;

std::string opName(size_t index) { return "Operation " + std::to_string(index + 1); }

Json trueOrNull(const Json& v) { return v.is_boolean() && v.get<bool>() ? Json(true) : Json(nullptr); }

Json canonicalColor(const Json& v) {
  if (!v.is_string()) return nullptr;
  const auto c = RichTextCodec::colorFromText(fromStd(v.get<std::string>()));
  return c ? Json(toStd(RichTextCodec::colorText(*c))) : Json(nullptr);
}

// Named sizes map onto Qt's relative size steps; numbers (or numeric texts) are pixel sizes.
constexpr std::array<std::pair<const char*, int>, 3> namedSizes{{{"small", -1}, {"large", 1}, {"huge", 2}}};

std::optional<double> numericSize(const Json& v) {
  double size = 0;
  if (v.is_number()) size = v.get<double>();
  else if (v.is_string()) {
    bool ok = false;
    size = fromStd(v.get<std::string>()).toDouble(&ok);
    if (!ok) return std::nullopt;
  } else
    return std::nullopt;
  if (!(size >= 1.0 && size <= 1000.0)) return std::nullopt;
  return size;
}

Json canonicalSize(const Json& v) {
  if (v.is_string())
    for (const auto& [name, step] : namedSizes)
      if (v.get<std::string>() == name) return name;
  const auto size = numericSize(v);
  return size ? Json(qRound(*size)) : Json(nullptr);
}

Json canonicalFont(const Json& v) { return v.is_string() && !v.get<std::string>().empty() ? v : Json(nullptr); }

Json canonicalAlign(const Json& v) {
  if (!v.is_string()) return nullptr;
  const std::string a = v.get<std::string>();
  return a == "center" || a == "right" || a == "justify" ? v : Json(nullptr);
}

const std::vector<std::pair<std::string, Canonical>>& inlineKeys() {
  static const std::vector<std::pair<std::string, Canonical>> keys{
      {"bold", trueOrNull},          {"italic", trueOrNull},          {"underline", trueOrNull},
      {"strike", trueOrNull},        {"color", canonicalColor},       {"background", canonicalColor},
      {"font", canonicalFont},       {"size", canonicalSize}};
  return keys;
}

const std::vector<std::pair<std::string, Canonical>>& lineKeys() {
  static const std::vector<std::pair<std::string, Canonical>> keys{{"align", canonicalAlign}};
  return keys;
}

const Canonical* findKey(const std::vector<std::pair<std::string, Canonical>>& keys, const std::string& key) {
  for (const auto& k : keys)
    if (k.first == key) return &k.second;
  return nullptr;
}

Json storedAttributes(const QTextFormat& format, int property) {
  if (!format.hasProperty(property)) return Json::object();
  try {
    Json j = parseJson(format.stringProperty(property));
    return j.is_object() ? j : Json::object();
  } catch (const std::exception&) {
    return Json::object();
  }
}

// The stored attributes in their order, each known one replaced by what the format now says when the
// two differ (and dropped when the format no longer has it); known attributes the format gained come last.
Json mergeAttributes(const Json& stored, const Json& current, const std::vector<std::pair<std::string, Canonical>>& keys) {
  Json out = Json::object();
  for (const auto& [key, value] : stored.items()) {
    const Canonical* canonical = findKey(keys, key);
    if (!canonical) {
      out[key] = value;
      continue;
    }
    const Json now = current.contains(key) ? current[key] : Json(nullptr);
    if ((*canonical)(value) == now) out[key] = value;
    else if (!now.is_null()) out[key] = now;
  }
  for (const auto& [key, value] : current.items())
    if (!stored.contains(key)) out[key] = value;
  return out;
}

Json currentInline(const QTextCharFormat& f) {
  Json j = Json::object();
  if (f.hasProperty(QTextFormat::FontWeight) && f.fontWeight() >= QFont::Bold) j["bold"] = true;
  if (f.fontItalic()) j["italic"] = true;
  if (f.fontUnderline()) j["underline"] = true;
  if (f.fontStrikeOut()) j["strike"] = true;
  if (f.hasProperty(QTextFormat::ForegroundBrush) && f.foreground().style() != Qt::NoBrush)
    j["color"] = toStd(RichTextCodec::colorText(f.foreground().color()));
  if (f.hasProperty(QTextFormat::BackgroundBrush) && f.background().style() != Qt::NoBrush)
    j["background"] = toStd(RichTextCodec::colorText(f.background().color()));
  if (f.hasProperty(QTextFormat::FontFamilies)) {
    const QStringList families = f.fontFamilies().toStringList();
    if (!families.isEmpty() && !families.first().isEmpty()) j["font"] = toStd(families.first());
  }
  if (f.hasProperty(QTextFormat::FontSizeAdjustment)) {
    for (const auto& [name, step] : namedSizes)
      if (f.intProperty(QTextFormat::FontSizeAdjustment) == step) j["size"] = name;
  } else if (f.hasProperty(QTextFormat::FontPixelSize)) {
    j["size"] = f.intProperty(QTextFormat::FontPixelSize);
  }
  return j;
}

Json currentLine(const QTextBlockFormat& f) {
  Json j = Json::object();
  const Qt::Alignment a = f.alignment() & Qt::AlignHorizontal_Mask;
  if (a == Qt::AlignHCenter) j["align"] = "center";
  else if (a == Qt::AlignRight) j["align"] = "right";
  else if (a == Qt::AlignJustify) j["align"] = "justify";
  return j;
}

void applyInline(QTextCharFormat& f, const Json& attributes) {
  if (attributes.empty()) return;
  auto has = [&](const char* key) { return trueOrNull(attributes.value(key, Json())).is_boolean(); };
  if (has("bold")) f.setFontWeight(QFont::Bold);
  if (has("italic")) f.setFontItalic(true);
  if (has("underline")) f.setFontUnderline(true);
  if (has("strike")) f.setFontStrikeOut(true);
  for (const char* key : {"color", "background"}) {
    const Json c = canonicalColor(attributes.value(key, Json()));
    if (c.is_null()) continue;
    const QColor color = *RichTextCodec::colorFromText(fromStd(c.get<std::string>()));
    if (key[0] == 'c') f.setForeground(color);
    else f.setBackground(color);
  }
  const Json font = canonicalFont(attributes.value("font", Json()));
  if (font.is_string()) f.setFontFamilies(QStringList{fromStd(font.get<std::string>())});
  const Json size = canonicalSize(attributes.value("size", Json()));
  if (size.is_string()) {
    for (const auto& [name, step] : namedSizes)
      if (size.get<std::string>() == name) f.setProperty(QTextFormat::FontSizeAdjustment, step);
  } else if (size.is_number_integer()) {
    f.setProperty(QTextFormat::FontPixelSize, size.get<int>());
  }
  f.setProperty(RichTextCodec::inlineAttributesProperty, dumpJson(attributes));
}

QTextBlockFormat lineFormat(const Json& attributes) {
  QTextBlockFormat f;
  if (attributes.empty()) return f;
  const Json a = canonicalAlign(attributes.value("align", Json()));
  if (a.is_string()) {
    const std::string v = a.get<std::string>();
    f.setAlignment(v == "center" ? Qt::AlignHCenter : v == "right" ? Qt::AlignRight : Qt::AlignJustify);
  }
  f.setProperty(RichTextCodec::lineAttributesProperty, dumpJson(attributes));
  return f;
}

Json attributesOf(const Json& op) {
  const auto it = op.find("attributes");
  return it == op.end() || it->is_null() ? Json::object() : *it;
}

// Collects operations; neighbouring texts of the same attributes grow one buffer, so writing stays
// linear however many lines and fragments the document has.
class OperationWriter {
 public:
  void text(std::string insert, const Json& attributes) {
    if (insert.empty()) return;
    if (_open && _attributes == attributes) {
      _text += insert;
      return;
    }
    _flush();
    _text = std::move(insert);
    _attributes = attributes;
    _open = true;
  }
  void embed(Json insert, const Json& attributes) {
    _flush();
    _append(std::move(insert), attributes);
  }
  Json finish() {
    _flush();
    return std::move(_ops);
  }

 private:
  void _flush() {
    if (!_open) return;
    _append(Json(std::move(_text)), _attributes);
    _text.clear();
    _open = false;
  }
  void _append(Json insert, const Json& attributes) {
    Json op = Json::object();
    op["insert"] = std::move(insert);
    if (!attributes.empty()) op["attributes"] = attributes;
    _ops.push_back(std::move(op));
  }
  Json _ops = Json::array();
  std::string _text;
  Json _attributes;
  bool _open = false;
};

bool startsWithLineFeed(const Json& op) {
  if (!op.is_object()) return false;
  const auto it = op.find("insert");
  return it != op.end() && it->is_string() && !it->get_ref<const std::string&>().empty() &&
         it->get_ref<const std::string&>().front() == '\n';
}

// The text of operation i as the document holds it. A carriage return ends its line like a line
// feed (a CR LF pair, also across two operations, ends one line), and so does a paragraph
// separator; the two characters the text component keeps for frame marks become U+FFFD. Without
// this, each CR would open a line of its own and come back as an extra empty line at the next save.
QString documentText(const Json& ops, size_t i) {
  QString text = fromStd(ops[i]["insert"].get<std::string>());
  bool special = false;
  for (const QChar ch : text)
    if (ch == QLatin1Char('\r') || ch == QChar::ParagraphSeparator || ch.unicode() == 0xfdd0 || ch.unicode() == 0xfdd1) {
      special = true;
      break;
    }
  if (!special) return text;
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  if (text.endsWith(QLatin1Char('\r')) && i + 1 < ops.size() && startsWithLineFeed(ops[i + 1])) text.chop(1);
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
  text.replace(QChar(0xfdd0), QChar::ReplacementCharacter);
  text.replace(QChar(0xfdd1), QChar::ReplacementCharacter);
  return text;
}
}  // namespace

void RichTextCodec::check(const Json& ops) {
  if (!ops.is_array()) refuse("The operation list must be an array");
  if (ops.empty()) refuse("The operation list is empty");
  for (size_t i = 0; i < ops.size(); ++i) {
    const Json& op = ops[i];
    if (!op.is_object()) refuse(opName(i) + " is not an object");
    if (!op.contains("insert") || op.contains("retain") || op.contains("delete"))
      refuse(opName(i) + " is not an insert");
    const Json& insert = op["insert"];
    if (!insert.is_string() && !(insert.is_object() && insert.size() == 1))
      refuse(opName(i) + " inserts neither text nor an embed");
    const auto a = op.find("attributes");
    if (a != op.end() && !a->is_null() && !a->is_object()) refuse(opName(i) + " has attributes that are not an object");
  }
}

std::unique_ptr<QTextDocument> RichTextCodec::toDocument(const Json& ops, const std::atomic<bool>* cancel) {
  auto doc = std::make_unique<QTextDocument>();
  fill(*doc, ops, cancel);
  return doc;
}

void RichTextCodec::fill(QTextDocument& doc, const Json& ops, const std::atomic<bool>* cancel) {
  check(ops);
  const bool undo = doc.isUndoRedoEnabled();
  doc.setUndoRedoEnabled(false);
  doc.clear();
  // A script is shown without a margin of its own; given now, while the document has no history,
  // since a margin given later is an undo step of its own that marks the script changed.
  doc.setDocumentMargin(0);
  QTextCursor cursor(&doc);
  cursor.beginEditBlock();
  // The document already holds one block; a line feed closes the current block, and the next
  // piece of content opens a new one. Content after the last line feed keeps the default line.
  bool lineClosed = false;
  auto openLine = [&] {
    if (!lineClosed) return;
    cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
    lineClosed = false;
  };
  for (size_t i = 0; i < ops.size(); ++i) {
    const Json& op = ops[i];
    const Json attributes = attributesOf(op);
    const Json& insert = op["insert"];
    if (insert.is_object()) {
      openLine();
      cursor.insertText(QString(QChar::ObjectReplacementCharacter), embedFormat(insert, attributes));
      continue;
    }
    const QString text = documentText(ops, i);
    if (attributes.empty()) {
      // Plain text, the bulk of every script and all of an import: its lines go in whole, in the
      // default formats the loop below would give them line by line.
      if (text.isEmpty()) continue;
      openLine();
      const bool closesLine = text.endsWith(QLatin1Char('\n'));
      const qsizetype body = text.size() - (closesLine ? 1 : 0);
      for (qsizetype start = 0; start < body;) {
        if (cancel && cancel->load(std::memory_order_relaxed)) throw FillCancelled();
        // Cut after a line feed, so that each piece leaves the cursor at the start of a line.
        qsizetype end = std::min(body, start + fillPieceLength);
        if (end < body) {
          const qsizetype feed = text.lastIndexOf(QLatin1Char('\n'), end - 1);
          end = feed >= start ? feed + 1 : text.indexOf(QLatin1Char('\n'), end) + 1;
          if (end <= 0 || end > body) end = body;
        }
        cursor.insertText(QStringView(text).mid(start, end - start).toString(), QTextCharFormat());
        start = end;
      }
      lineClosed = closesLine;
      continue;
    }
    QTextCharFormat format;
    applyInline(format, attributes);
    qsizetype start = 0;
    while (start <= text.size()) {
      const qsizetype end = text.indexOf(QLatin1Char('\n'), start);
      const QString piece = text.mid(start, end < 0 ? -1 : end - start);
      if (!piece.isEmpty()) {
        openLine();
        cursor.insertText(piece, format);
      }
      if (end < 0) break;
      openLine();
      cursor.setBlockFormat(lineFormat(attributes));
      lineClosed = true;
      start = end + 1;
    }
  }
  SoftLineEnds::breakLongLines(doc, cancel);
  cursor.endEditBlock();
  doc.setUndoRedoEnabled(undo);
  doc.setModified(false);
}

namespace {
// Writes blocks as operations. A document uses few distinct formats, each under its index; their
// attributes are worked out once.
class BlockWriter {
 public:
  // softLineEnds: whether the document may hold soft line ends (else none is looked for).
  BlockWriter(OperationWriter& out, bool softLineEnds) : _out(out), _softLineEnds(softLineEnds) {}

  void write(const QTextBlock& block) {
    // A soft line end that stands for the low half of a pair of surrogates: the piece ends in the
    // high half, and the two are written together, as the one code point they are.
    const bool ownsLastUnit = _softLineEnds && SoftLineEnds::continuesLine(block.next()) &&
                              SoftLineEnds::standsFor(block.next()).isLowSurrogate();
    QString held;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      const CharEntry& format = _charEntry(fragment.charFormatIndex(), fragment);
      if (!format.embed) {
        QString text = fragment.text();
        if (ownsLastUnit && fragment.position() + fragment.length() == block.position() + block.length() - 1 &&
            text.back().isHighSurrogate()) {
          held = text.back();
          text.chop(1);
        }
        _out.text(toStd(text), format.attributes);
        continue;
      }
      const QString text = fragment.text();
      for (const QChar ch : text) {
        if (ch == QChar::ObjectReplacementCharacter) _out.embed(*format.embed, format.attributes);
        else _out.text(toStd(QString(ch)), format.attributes);
      }
    }
    auto line = _lineEntries.find(block.blockFormatIndex());
    if (line == _lineEntries.end()) {
      const QTextBlockFormat format = block.blockFormat();
      line = _lineEntries
                 .emplace(block.blockFormatIndex(),
                          mergeAttributes(storedAttributes(format, RichTextCodec::lineAttributesProperty), currentLine(format),
                                          lineKeys()))
                 .first;
    }
    // A soft line end stands for the character the line held there (a blank, mostly), in its format.
    if (_softLineEnds && SoftLineEnds::continuesLine(block.next())) {
      const QTextBlock piece = block.next();
      _out.text(toStd(held + SoftLineEnds::standsFor(piece)), RichTextCodec::inlineAttributesOf(piece.charFormat()));
      return;
    }
    _out.text("\n", line->second);
  }

 private:
  struct CharEntry {
    Json attributes;
    std::optional<Json> embed;
  };
  const CharEntry& _charEntry(int index, const QTextFragment& fragment) {
    auto entry = _charEntries.find(index);
    if (entry == _charEntries.end()) {
      const QTextCharFormat format = fragment.charFormat();
      CharEntry made{RichTextCodec::inlineAttributesOf(format), RichTextCodec::embedOf(format)};
      entry = _charEntries.emplace(index, std::move(made)).first;
    }
    return entry->second;
  }

  OperationWriter& _out;
  const bool _softLineEnds;
  std::unordered_map<int, CharEntry> _charEntries;
  std::unordered_map<int, Json> _lineEntries;
};

// UTF-16 units of eight bytes of UTF-8 that start no sequence midway: one per byte that is not a
// continuation byte, and one more per lead byte of four.
int utf16UnitsOfWord(quint64 w) {
  constexpr quint64 high = 0x8080808080808080ull;
  const quint64 continuation = w & high & ~((w << 1) & high);
  const quint64 leadOfFour = w & (w << 1) & (w << 2) & (w << 3) & high;
  return 8 - qPopulationCount(continuation) + qPopulationCount(leadOfFour);
}

int utf16UnitsOfByte(unsigned char c) { return (c & 0xC0) == 0x80 ? 0 : c >= 0xF0 ? 2 : 1; }

// Positions (UTF-16 units) of a UTF-8 text up to byte end. Documents run to megabytes in one text,
// so the bytes are counted eight at a time.
qsizetype utf16Length(const std::string& text, size_t end) {
  qsizetype units = 0;
  size_t i = 0;
  for (; i + 8 <= end; i += 8) {
    quint64 w;
    std::memcpy(&w, text.data() + i, 8);
    units += utf16UnitsOfWord(w);
  }
  for (; i < end; ++i) units += utf16UnitsOfByte(static_cast<unsigned char>(text[i]));
  return units;
}

// The byte at which a UTF-8 text reaches position units.
size_t utf8Offset(const std::string& text, qsizetype units) {
  size_t i = 0;
  // Eight bytes give at most eight units: whole words while that many are left to go.
  for (; i + 8 <= text.size() && units > 8; i += 8) {
    quint64 w;
    std::memcpy(&w, text.data() + i, 8);
    units -= utf16UnitsOfWord(w);
  }
  for (; i < text.size() && units > 0; ++i) units -= utf16UnitsOfByte(static_cast<unsigned char>(text[i]));
  while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
  return i;
}

// Feeds the operations' content between positions from and to (end: -1) into out.
void copyRange(OperationWriter& out, const Json& ops, qsizetype from, qsizetype to) {
  qsizetype position = 0;
  for (const Json& op : ops) {
    if (to >= 0 && position >= to) return;
    const Json& insert = op["insert"];
    const Json attributes = attributesOf(op);
    if (!insert.is_string()) {
      if (position >= from) out.embed(insert, attributes);
      ++position;
      continue;
    }
    const std::string& text = insert.get_ref<const std::string&>();
    const qsizetype length = utf16Length(text, text.size());
    const qsizetype end = position + length;
    if (end > from) {
      const size_t first = position >= from ? 0 : utf8Offset(text, from - position);
      const size_t last = to < 0 || end <= to ? text.size() : utf8Offset(text, to - position);
      out.text(text.substr(first, last - first), attributes);
    }
    position = end;
  }
}

qsizetype positionsOf(const Json& ops) {
  qsizetype n = 0;
  for (const Json& op : ops) {
    const Json& insert = op["insert"];
    n += insert.is_string() ? utf16Length(insert.get_ref<const std::string&>(), insert.get_ref<const std::string&>().size()) : 1;
  }
  return n;
}
}  // namespace

Json RichTextCodec::toOperations(const QTextDocument& doc) {
  OperationWriter ops;
  BlockWriter blocks(ops, SoftLineEnds::mayHold(doc));
  for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) blocks.write(block);
  return ops.finish();
}

std::optional<Json> RichTextCodec::spliced(const QTextDocument& doc, const Json& before, int from, int to, int delta) {
  if (!before.is_array() || from < 0 || to < from) return std::nullopt;
  const int length = doc.characterCount();
  if (positionsOf(before) != qsizetype(length) - delta) return std::nullopt;
  // Whole lines around the change: a line's end carries its line's attributes.
  const QTextBlock first = doc.findBlock(from);
  QTextBlock last = doc.findBlock(std::min(to, length - 1));
  if (!first.isValid() || !last.isValid()) return std::nullopt;
  const int start = first.position();
  const int end = last.position() + last.length();
  OperationWriter ops;
  copyRange(ops, before, 0, start);
  BlockWriter blocks(ops, SoftLineEnds::mayHold(doc));
  for (QTextBlock block = first; block.isValid(); block = block.next()) {
    blocks.write(block);
    if (block == last) break;
  }
  copyRange(ops, before, end - delta, -1);
  return ops.finish();
}

Json RichTextCodec::normalized(const Json& ops) {
  check(ops);
  // The same pieces, in the same order, as toOperations(toDocument(ops)) meets them: each text's
  // runs with their inline attributes, each line end with the line attributes of the operation that
  // holds it, and a last line end when the list leaves its last line open.
  OperationWriter out;
  bool lineOpen = true;  // a document always holds a line
  for (size_t i = 0; i < ops.size(); ++i) {
    const Json& op = ops[i];
    const Json attributes = attributesOf(op);
    const Json& insert = op["insert"];
    QTextCharFormat format;
    applyInline(format, attributes);
    const Json inlineAttributes =
        mergeAttributes(storedAttributes(format, inlineAttributesProperty), currentInline(format), inlineKeys());
    if (insert.is_object()) {
      out.embed(insert, inlineAttributes);
      lineOpen = true;
      continue;
    }
    const QString text = documentText(ops, i);
    if (text.isEmpty()) continue;
    std::optional<Json> lineAttributes;
    if (text.contains(QLatin1Char('\n'))) {
      const QTextBlockFormat line = lineFormat(attributes);
      lineAttributes = mergeAttributes(storedAttributes(line, lineAttributesProperty), currentLine(line), lineKeys());
      // Lines and their ends that carry the same attributes make one run: no need to cut it up.
      if (*lineAttributes == inlineAttributes) {
        out.text(toStd(text), inlineAttributes);
        lineOpen = !text.endsWith(QLatin1Char('\n'));
        continue;
      }
    }
    qsizetype start = 0;
    while (start <= text.size()) {
      const qsizetype end = text.indexOf(QLatin1Char('\n'), start);
      const qsizetype length = (end < 0 ? text.size() : end) - start;
      if (length > 0) {
        out.text(toStd(text.mid(start, length)), inlineAttributes);
        lineOpen = true;
      }
      if (end < 0) break;
      out.text("\n", *lineAttributes);
      lineOpen = false;
      start = end + 1;
    }
  }
  if (lineOpen) out.text("\n", Json::object());
  return out.finish();
}

Json RichTextCodec::emptyOperations() { return Json::array({Json{{"insert", "\n"}}}); }

qsizetype RichTextCodec::length(const Json& ops) {
  qsizetype n = 0;
  if (!ops.is_array()) return 0;
  for (size_t i = 0; i < ops.size(); ++i) {
    const Json& op = ops[i];
    if (!op.is_object() || !op.contains("insert")) continue;
    n += op["insert"].is_string() ? documentText(ops, i).size() : 1;
  }
  return n;
}

QTextCharFormat RichTextCodec::embedFormat(const Json& insert, const Json& attributes) {
  QTextCharFormat f;
  applyInline(f, attributes.is_object() ? attributes : Json::object());
  const bool bookmark = insert.is_object() && insert.size() == 1 && insert.contains("bookmark") &&
                        insert["bookmark"].is_string();
  f.setObjectType(bookmark ? bookmarkObjectType : otherEmbedObjectType);
  f.setProperty(embedProperty, dumpJson(insert));
  return f;
}

std::optional<Json> RichTextCodec::embedOf(const QTextCharFormat& format) {
  const int type = format.objectType();
  if ((type != bookmarkObjectType && type != otherEmbedObjectType) || !format.hasProperty(embedProperty))
    return std::nullopt;
  try {
    Json j = parseJson(format.stringProperty(embedProperty));
    if (j.is_object() && j.size() == 1) return j;
  } catch (const std::exception&) {
  }
  return std::nullopt;
}

Json RichTextCodec::inlineAttributesOf(const QTextCharFormat& format) {
  return mergeAttributes(storedAttributes(format, inlineAttributesProperty), currentInline(format), inlineKeys());
}

std::optional<QString> RichTextCodec::bookmarkDataOf(const QTextCharFormat& format) {
  if (format.objectType() != bookmarkObjectType) return std::nullopt;
  const auto embed = embedOf(format);
  if (!embed || !embed->contains("bookmark") || !(*embed)["bookmark"].is_string()) return std::nullopt;
  return fromStd((*embed)["bookmark"].get<std::string>());
}

QString RichTextCodec::colorText(const QColor& color) {
  const QRgb argb = color.rgba();
  // Opaque colours drop their "ff"; others keep all eight digits, so that an alpha below 0x10
  // cannot lose its leading zero and read back as a different colour.
  if (qAlpha(argb) == 0xff) return QStringLiteral("#") + QString::number(argb & 0xffffffu, 16).rightJustified(6, QLatin1Char('0'));
  return QStringLiteral("#") + QString::number(argb, 16).rightJustified(8, QLatin1Char('0'));
}

std::optional<QColor> RichTextCodec::colorFromText(const QString& text) {
  if (!text.startsWith(QLatin1Char('#')) || (text.size() != 7 && text.size() != 9)) return std::nullopt;
  for (qsizetype i = 1; i < text.size(); ++i)
    if (text.at(i).unicode() > 0x7f || !std::isxdigit(text.at(i).unicode())) return std::nullopt;
  const uint value = text.mid(1).toUInt(nullptr, 16);
  return QColor::fromRgba(text.size() == 7 ? (0xff000000u | value) : value);
}
