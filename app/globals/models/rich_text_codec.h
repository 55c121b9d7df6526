#pragma once
// A script's content both ways: the stored insert-only operation list and the QTextDocument that the
// editor edits and the prompter lays out. Positions agree on both sides: every UTF-16 unit of text,
// every line feed and every embed counts one.
#include <QColor>
#include <QString>
#include <QTextFormat>
#include <atomic>
#include <exception>
#include <memory>
#include <optional>
#include "app_export.h"
#include "core/json_util.h"

class QTextCharFormat;
class QTextDocument;

class APP_EXPORT RichTextCodec {
 public:
  RichTextCodec() = delete;

  // Object types of the one-character stand-ins for embeds.
  static constexpr int bookmarkObjectType = QTextFormat::UserObject + 1;
  static constexpr int otherEmbedObjectType = QTextFormat::UserObject + 2;
  // Compact JSON text of the attributes an operation arrived with, so that what the
  // formats cannot express (and the exact spelling of what they can) survives a round trip.
  static constexpr int inlineAttributesProperty = QTextFormat::UserProperty + 1;  // on char formats
  static constexpr int lineAttributesProperty = QTextFormat::UserProperty + 2;    // on block formats
  // Compact JSON text of an embed's insert object, e.g. {"bookmark":"..."}.
  static constexpr int embedProperty = QTextFormat::UserProperty + 3;

  // Throws std::invalid_argument, naming the first fault, unless ops is a non-empty array of inserts.
  static void check(const Json& ops);
  // Thrown by a fill that was cancelled; the document is left half filled.
  struct FillCancelled : std::exception {
    const char* what() const noexcept override { return "Cancelled"; }
  };
  // A new document (undo history empty, not modified); throws as check() does.
  static std::unique_ptr<QTextDocument> toDocument(const Json& ops, const std::atomic<bool>* cancel = nullptr);
  // Replaces the whole content of doc; doc is untouched when ops are refused. The document may be
  // filled on a worker thread as long as nothing else uses it meanwhile.
  static void fill(QTextDocument& doc, const Json& ops, const std::atomic<bool>* cancel = nullptr);
  static Json toOperations(const QTextDocument& doc);
  // toOperations(doc) worked out from before, what it gave before an edit: the edit made positions
  // [from, to) of doc new and its length delta longer. Only the lines around the edit are read from
  // doc. None when before does not fit doc.
  static std::optional<Json> spliced(const QTextDocument& doc, const Json& before, int from, int to, int delta);
  // What toOperations(*toDocument(ops)) gives, worked out without a document (so in time linear in
  // the list and without the text component's cost per line); throws as check() does.
  static Json normalized(const Json& ops);
  // One empty line: [{"insert":"\n"}].
  static Json emptyOperations();
  // Number of positions the operations take.
  static qsizetype length(const Json& ops);

  // The char format of an embed's stand-in character, for an insert object such as {"bookmark": data}.
  static QTextCharFormat embedFormat(const Json& insert, const Json& attributes = Json::object());
  // The embed's insert object of a char format, or none when the format is no embed.
  static std::optional<Json> embedOf(const QTextCharFormat& format);
  // The inline attributes a char format stands for, as they would be written (a value keeps the
  // spelling it arrived with while the format still says the same).
  static Json inlineAttributesOf(const QTextCharFormat& format);
  // The data text of a bookmark's stand-in, or none.
  static std::optional<QString> bookmarkDataOf(const QTextCharFormat& format);

  // The "color" attribute's text: "#" and the ARGB value in lower-case hex, a leading "ff" removed.
  static QString colorText(const QColor& color);
  // Reads "#rrggbb" and "#aarrggbb" (any letter case); none for anything else.
  static std::optional<QColor> colorFromText(const QString& text);
};
