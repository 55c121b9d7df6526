/*
 * BookmarkEmbedBuilder registers itself with the document's layout as the handler of bookmark
 * objects. It sizes each one as a card across the text's width and of fixed height. From the
 * embed's data it paints a shadow, a gradient, the icon, the bracketed shortcut and the label, cut
 * short to fit. EmptyEmbedBuilder registers for the other embed type, whose inline methods give
 * those embeds no size and draw nothing.
 */
#include "modules/editor/widgets/bookmark_embed_view.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTextDocument>
#include "core/values/app_themes.h"
#include "core/values/readable_colors.h"
#include "globals/models/bookmark_embed.h"
#include "globals/models/rich_text_codec.h"
#include "globals/widgets/material_icons.h"
#include "translations/app_translations.h"

BookmarkEmbedBuilder::BookmarkEmbedBuilder(QTextDocument* document, QObject* parent) : QObject(parent) {
  document->documentLayout()->registerHandler(RichTextCodec::bookmarkObjectType, this);
}

QString BookmarkEmbedBuilder::keyText(const QString& data) {
  const auto shortcut = BookmarkEmbed::getShortcut(data);
  // A bookmark without a shortcut shows the translated placeholder inside the brackets.
  return QStringLiteral("(") + (shortcut ? shortcut->keyLabel() : tr_(QStringLiteral("placeholderNotAvailable"))) +
         QStringLiteral(")");
}

QSizeF BookmarkEmbedBuilder::intrinsicSize(QTextDocument* document, int, const QTextFormat&) {
  // Across the text's width; the layout asks again whenever that width changes.
  qreal width = document->textWidth();
  // Width falls back from the text width to the page width, then to 400.
  if (width <= 0) width = document->pageSize().width();
  if (width <= 0) width = 400;
  // Both document margins and the card's 1-pixel side insets come off. Example: width 600 with
  // margin 4 gives 600 - 8 - 2 = 590. The result is never below 120.
  width -= 2 * document->documentMargin() + 2;
  return {qMax<qreal>(120, width), qreal(cardHeight)};
}

void BookmarkEmbedBuilder::drawObject(QPainter* painter, const QRectF& rect, QTextDocument* document, int,
                                      const QTextFormat& format) {
  const std::optional<QString> data = RichTextCodec::bookmarkDataOf(format.toCharFormat());
  // A format without bookmark data draws nothing in its rect.
  if (!data) return;
  const AppThemeData& theme = AppThemes::currentTheme();
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  // The insets leave room inside the object's rect for the shadow, most of it below the card.
  const QRectF card = rect.adjusted(1, 2, -1, -3);
  QPainterPath shape;
  shape.addRoundedRect(card, cardRadius, cardRadius);
  // A soft shadow under the card, as a raised surface.
  for (int i = 3; i >= 1; --i) {
    QPainterPath shadow;
    shadow.addRoundedRect(card.translated(0, i * 0.6).adjusted(-i * 0.3, 0, i * 0.3, i * 0.3), cardRadius + i, cardRadius + i);
    painter->fillPath(shadow, QColor(0, 0, 0, 18));
  }
  QLinearGradient fill(card.topLeft(), card.topRight());
  // Dark themes use a fixed grey; light themes take the page gradient, running left to right.
  if (theme.isDark()) {
    fill.setColorAt(0, QColor(0x75, 0x75, 0x75));
    fill.setColorAt(1, QColor(0x42, 0x42, 0x42));
  } else {
    const auto [top, bottom] = ReadableColors::pageGradient(theme);
    fill.setColorAt(0, top);
    fill.setColorAt(1, bottom);
  }
  painter->fillPath(shape, fill);
  const QColor ink = theme.isDark() ? QColor(Qt::white) : AppThemes::getPrimaryTextColor(theme);

  const qreal pad = 8;
  const qreal icon = 20;
  MaterialIcons::paint(*painter, QRectF(card.left() + pad, card.center().y() - icon / 2, icon, icon),
                       QStringLiteral("bookmark"), ink);
  QFont base = document->defaultFont();
  base.setPixelSize(14);
  QFont bold = base;
  bold.setBold(true);
  QFont italic = base;
  italic.setItalic(true);
  const QString key = keyText(*data);
  // From left to right: padding 8, icon 20, a gap of 6, the key, another gap of 6, then the label
  // up to the right padding.
  qreal x = card.left() + pad + icon + 6;
  painter->setPen(ink);
  painter->setFont(bold);
  // The key is measured and never cut short; the label starts right after it.
  const qreal keyWidth = QFontMetricsF(bold).horizontalAdvance(key);
  painter->drawText(QRectF(x, card.top(), keyWidth + 1, card.height()), Qt::AlignVCenter | Qt::AlignLeft, key);
  x += keyWidth + 6;
  painter->setFont(italic);
  const QFontMetricsF metrics(italic);
  // The label is cut short to the width left over, which is 0 when the key fills the card.
  const QString label = metrics.elidedText(BookmarkEmbed::getLabel(*data), Qt::ElideRight, qMax<qreal>(0, card.right() - pad - x));
  painter->drawText(QRectF(x, card.top(), card.right() - pad - x, card.height()), Qt::AlignVCenter | Qt::AlignLeft, label);
  // Restoring drops the antialiasing, pen and font set here before the layout goes on drawing.
  painter->restore();
}

EmptyEmbedBuilder::EmptyEmbedBuilder(QTextDocument* document, QObject* parent) : QObject(parent) {
  // Once registered, embeds of the other type take this object's zero size and draw nothing.
  document->documentLayout()->registerHandler(RichTextCodec::otherEmbedObjectType, this);
}
