#pragma once
// How a bookmark embed shows in the script editor: a raised card across the text's width with the
// bookmark icon, its shortcut in brackets and its label. Other embeds take no room.
#include <QObject>
#include <QTextObjectInterface>
#include "app_export.h"

class QTextDocument;

class APP_EXPORT BookmarkEmbedBuilder : public QObject, public QTextObjectInterface {
  Q_OBJECT
  Q_INTERFACES(QTextObjectInterface)
 public:
  static constexpr int cardHeight = 36;
  static constexpr int cardRadius = 4;

  // Draws the embeds of document while this object lives.
  explicit BookmarkEmbedBuilder(QTextDocument* document, QObject* parent = nullptr);

  // "(" + key label or "N/A" + ")" in bold, then the label in italics; what the card shows.
  static QString keyText(const QString& data);

  QSizeF intrinsicSize(QTextDocument* document, int posInDocument, const QTextFormat& format) override;
  void drawObject(QPainter* painter, const QRectF& rect, QTextDocument* document, int posInDocument,
                  const QTextFormat& format) override;
};

// Draws nothing and takes no room: the stand-in of embeds that are not bookmarks.
class APP_EXPORT EmptyEmbedBuilder : public QObject, public QTextObjectInterface {
  Q_OBJECT
  Q_INTERFACES(QTextObjectInterface)
 public:
  explicit EmptyEmbedBuilder(QTextDocument* document, QObject* parent = nullptr);
  QSizeF intrinsicSize(QTextDocument*, int, const QTextFormat&) override { return {0, 0}; }
  void drawObject(QPainter*, const QRectF&, QTextDocument*, int, const QTextFormat&) override {}
};
