/*
 * Writes and reads the bookmark embed's data text. data builds the object and compacts it, and
 * blockEmbed stores that text as a string under the embed kind rather than as a nested object.
 * getShortcut and getLabel each parse the text again through decode, and formatTitle calls both.
 */
#include "globals/models/bookmark_embed.h"

#include "globals/models/universal_document.h"
#include "translations/app_translations.h"

namespace {
// The data may come from a peer: it is held to the document's own nesting limit, and moved, never
// copied, on its way out.
Json decode(const QString& data) {
  // Any exception from parsing, including one for passing the nesting limit, is swallowed here, so
  // no reader can throw on bad data.
  try {
    Json j = parseJson(data, JsonLimits{UniversalDocument::maxNesting});
    if (j.is_object()) return j;
  } catch (const std::exception&) {
  }
  // An empty object makes every find below return end, so unreadable text gives no shortcut and an
  // empty label.
  return Json::object();
}
}  // namespace

QString BookmarkEmbed::data(const QString& label, const std::optional<BookmarkShortcut>& shortcut) {
  Json j = Json::object();
  j["label"] = toStd(label);
  j["shortcutCommand"] = shortcut ? shortcut->toJson() : Json(nullptr);
  return dumpJson(j);
}

Json BookmarkEmbed::blockEmbed(const QString& label, const std::optional<BookmarkShortcut>& shortcut) {
  Json j = Json::object();
  j[embedKind] = toStd(data(label, shortcut));
  return j;
}

std::optional<BookmarkShortcut> BookmarkEmbed::getShortcut(const QString& data) {
  const Json j = decode(data);
  const auto it = j.find("shortcutCommand");
  // A missing or null member gives none; anything else must still pass BookmarkShortcut::fromJson,
  // which also returns none for a malformed object.
  if (it == j.end() || it->is_null()) return std::nullopt;
  return BookmarkShortcut::fromJson(*it);
}

QString BookmarkEmbed::getLabel(const QString& data) {
  const Json j = decode(data);
  const auto it = j.find("label");
  // A label of any kind other than text reads as empty.
  return it != j.end() && it->is_string() ? fromStd(it->get<std::string>()) : QString();
}

QString BookmarkEmbed::formatTitle(const QString& data) {
  const auto shortcut = getShortcut(data);
  // With a shortcut on Control and label "Intro", this gives "(Control-<key label>) Intro".
  const QString key = shortcut ? shortcut->keyLabel() : tr_(QStringLiteral("placeholderNotAvailable"));
  return QStringLiteral("(") + key + QStringLiteral(") ") + getLabel(data);
}
