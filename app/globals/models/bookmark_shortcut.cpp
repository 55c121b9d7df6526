#include "globals/models/bookmark_shortcut.h"

#include <QStringList>

namespace {
constexpr qint64 firstNonPrintableKey = 0x100000000LL;

struct NamedKey {
  qint64 id;
  const char* label;
};
constexpr NamedKey namedKeys[] = {
    {0x100000008LL, "Backspace"},  {0x100000009LL, "Tab"},        {0x10000000dLL, "Enter"},
    {0x10000001bLL, "Escape"},     {0x10000007fLL, "Delete"},     {0x100000301LL, "Arrow Down"},
    {0x100000302LL, "Arrow Left"}, {0x100000303LL, "Arrow Right"}, {0x100000304LL, "Arrow Up"},
};
}  // namespace

BookmarkShortcut BookmarkShortcut::keyboard(qint64 logicalKeyId, bool control, bool shift, bool alt) {
  Json j = Json::object();
  j["type"] = "keyboardInput";
  j["logicalKeyId"] = logicalKeyId;
  j["control"] = control;
  j["shift"] = shift;
  j["alt"] = alt;
  return BookmarkShortcut(std::move(j));
}

std::optional<BookmarkShortcut> BookmarkShortcut::fromJson(const Json& json) {
  if (!json.is_object()) return std::nullopt;
  const auto id = json.find("logicalKeyId");
  if (id == json.end() || !id->is_number_integer()) return std::nullopt;
  if (id->is_number_unsigned() && id->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
  for (const char* flag : {"control", "shift", "alt"}) {
    const auto it = json.find(flag);
    if (it == json.end() || !it->is_boolean()) return std::nullopt;
  }
  return BookmarkShortcut(json);
}

QString BookmarkShortcut::logicalKeyLabel(qint64 logicalKeyId) {
  if (logicalKeyId >= 0 && logicalKeyId < firstNonPrintableKey) {
    const char32_t ch = static_cast<char32_t>(logicalKeyId);
    if (ch == U' ') return QStringLiteral("Space");
    if (ch <= 0x10FFFF && !(ch >= 0xD800 && ch <= 0xDFFF)) return QString::fromUcs4(&ch, 1).toUpper();
  }
  for (const auto& key : namedKeys)
    if (key.id == logicalKeyId) return QString::fromLatin1(key.label);
  return QStringLiteral("0x") + QString::number(logicalKeyId, 16);
}

QString BookmarkShortcut::keyLabel() const {
  QStringList parts;
  if (control()) parts << QStringLiteral("Control");
  if (shift()) parts << QStringLiteral("Shift");
  if (alt()) parts << QStringLiteral("Alt");
  parts << logicalKeyLabel(logicalKeyId());
  return parts.join(QLatin1Char('-'));
}

bool BookmarkShortcut::operator==(const BookmarkShortcut& other) const {
  return logicalKeyId() == other.logicalKeyId() && control() == other.control() && shift() == other.shift() &&
         alt() == other.alt();
}
