#include "modules/prompter/widgets/prompter_indicators.h"
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <algorithm>
#include <cmath>
#include <functional>
#include "core/utils/misc_helper.h"
#include "core/values/app_themes.h"
#include "globals/widgets/material_icons.h"
#include "modules/prompter/prompter_page_model.h"
#include "modules/prompter/script_layout_result.h"
#include "translations/app_translations.h"

namespace {
QFont pixelFont(int px, bool bold = false) {
  QFont f;
  f.setPixelSize(px);
  f.setBold(bold);
  return f;
}
// The opposite of the text's colour with a touch of the theme's: at the default opacity of 60 % a
// value keeps 4.5:1 to its card whatever passes beneath, even a letter of its own colour, only when
// the two are this far apart; the touch keeps the card in sight over a ground of its own colour.
QColor cardGroundFor(const QColor& text, const QColor& accent) {
  const QColor base = AppThemes::relativeLuminance(text) > 0.5 ? QColor(Qt::black) : QColor(Qt::white);
  constexpr double share = 0.08;
  auto mix = [](int a, int b) { return int(std::lround(a * (1 - share) + b * share)); };
  return QColor(mix(base.red(), accent.red()), mix(base.green(), accent.green()), mix(base.blue(), accent.blue()));
}

QColor halfOpaque(QColor c) {
  c.setAlphaF(c.alphaF() * 0.5f);
  return c;
}

// The script's lines scroll under the indicators in any colour, their own text's colour included:
// each text and icon is ringed by the opposite of its colour, so that one of the two always stands
// out from what passes beneath.
QColor haloFor(const QColor& text) { return AppThemes::relativeLuminance(text) > 0.5 ? QColor(Qt::black) : QColor(Qt::white); }

void drawRinged(QPainter& p, const QColor& color, const std::function<void(const QColor&)>& draw) {
  static constexpr QPointF ring[] = {{-1.5, 0}, {1.5, 0}, {0, -1.5}, {0, 1.5}, {-1, -1}, {1, 1}, {-1, 1}, {1, -1}};
  const QColor halo = haloFor(color);
  for (const QPointF& offset : ring) {
    p.save();
    p.translate(offset);
    draw(halo);
    p.restore();
  }
  draw(color);
}
}  // namespace

PrompterIndicators::PrompterIndicators(PrompterPageModel* model, QWidget* parent) : QWidget(parent), _model(model) {
  // Taps pass through to the gesture listener below.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

QString PrompterIndicators::percentageText(double share) {
  return MiscHelper::formatDouble(share * 100.0) + QStringLiteral(" %");
}

void PrompterIndicators::refresh(int windowWidth) {
  QList<Item> items;
  bool bar = false;
  double share = _share;
  int barWidth = _barWidth;
  double opacity = _opacity;
  const ScriptLayoutResult* layout = _model ? _model->layout() : nullptr;
  if (layout) {
    opacity = std::clamp(layout->indicatorOpacity, 0.0, 1.0);
    switch (layout->progressIndicatorType) {
      case ProgressIndicatorTypes::percentage:
        bar = true;
        share = std::clamp(_model->scriptPercentage(), 0.0, 1.0);
        barWidth = std::max(0, windowWidth / 4);
        break;
      case ProgressIndicatorTypes::elapsedTime:
        items.append({_model->timeProgressText(), {}, tr_(QStringLiteral("prompterIndicatorElapsedTimeLabel"))});
        break;
      case ProgressIndicatorTypes::remainingTime:
        items.append({_model->timeProgressText(), {}, tr_(QStringLiteral("prompterIndicatorRemainingTimeLabel"))});
        break;
    }
    if (layout->showSpeedIndicator)
      items.append({QString::number(_model->shownSpeed()), {}, tr_(QStringLiteral("prompterIndicatorSpeedLabel"))});
    if (layout->showDirectionIndicator)
      items.append({{},
                    _model->isMoveDownward() ? QStringLiteral("arrow_upward") : QStringLiteral("arrow_downward"),
                    tr_(QStringLiteral("prompterIndicatorDirectionLabel"))});
  }
  // Called on every frame of a run: a widget is moved, resized or repainted only for what changed,
  // or the frame would be painted a second time under it.
  const bool barMoved = bar && share != _share;
  const bool changed = bar != _bar || barMoved || barWidth != _barWidth || opacity != _opacity || items != _items;
  if (!changed) return;
  _bar = bar;
  _share = share;
  _barWidth = barWidth;
  _opacity = opacity;
  _items = std::move(items);
  if (sizeHint() != size()) {
    resize(sizeHint());
    updateGeometry();  // inside the remote layout's row the layout gives the width
  }
  _repaint();
}

void PrompterIndicators::_repaint() {
  // See-through, the indicators repaint what lies under them. Qt paints a see-through widget's
  // region apart from the repaint of the opaque text beneath: asked of that text instead, the
  // repaint joins the one the text does for the frame anyway, and the frame is painted once.
  for (QWidget* under = parentWidget(); under; under = under->parentWidget()) {
    if (under->testAttribute(Qt::WA_OpaquePaintEvent) || under->autoFillBackground() || under->isWindow()) {
      under->update(QRect(mapTo(under, QPoint(0, 0)), size()));
      return;
    }
  }
  update();
}

int PrompterIndicators::_itemWidth(const Item& item) const {
  const int value = item.value.isEmpty() ? 16 : QFontMetrics(pixelFont(12, true)).horizontalAdvance(item.value);
  const int label = QFontMetrics(pixelFont(10)).horizontalAdvance(item.label);
  return std::max({value, label, 40}) + 20;
}

QRectF PrompterIndicators::barRect() const {
  return _bar ? QRectF(0, (itemHeight - barHeight) / 2.0, _barWidth, barHeight) : QRectF();
}

QRectF PrompterIndicators::itemRect(int index) const {
  int x = _bar ? _barWidth : 0;
  for (int i = 0; i < _items.size(); ++i) {
    if (x) x += spacing;
    const int width = _itemWidth(_items.at(i));
    if (i == index) return QRectF(x, 0, width, itemHeight);
    x += width;
  }
  return {};
}

void PrompterIndicators::_drawText(QPainter& p, const QRectF& box, const QString& text, const QFont& font,
                                   const QColor& color) {
  const QFontMetrics metrics(font);
  // Everything the stamp is made of is in its key: a new theme, language, value or font makes a new one.
  const QString key = QStringLiteral("text:%1:%2:").arg(font.key(), color.name(QColor::HexArgb)) + text;
  _drawStamp(p, box, key, QSize(metrics.horizontalAdvance(text) + 2, metrics.height()), color,
             [&](QPainter& q, const QRectF& area, const QColor& c) {
               q.setFont(font);
               q.setPen(c);
               q.drawText(area, Qt::AlignCenter, text);
             });
}

void PrompterIndicators::_drawStamp(QPainter& p, const QRectF& box, const QString& key, QSize size, const QColor& color,
                                    const std::function<void(QPainter&, const QRectF&, const QColor&)>& draw) {
  // The same few texts come back frame after frame: each is ringed once and kept.
  const qreal ratio = devicePixelRatioF();
  auto it = _stamps.constFind(key);
  if (it == _stamps.constEnd() || it->devicePixelRatio() != ratio) {
    if (_stamps.size() >= maxStamps) _stamps.clear();
    QImage stamp((size + QSize(2 * ringRoom, 2 * ringRoom)) * ratio, QImage::Format_ARGB32_Premultiplied);
    stamp.setDevicePixelRatio(ratio);
    stamp.fill(Qt::transparent);
    QPainter q(&stamp);
    q.setRenderHint(QPainter::Antialiasing);
    q.setRenderHint(QPainter::TextAntialiasing);
    const QRectF area(ringRoom, ringRoom, size.width(), size.height());
    drawRinged(q, color, [&](const QColor& c) { draw(q, area, c); });
    q.end();
    it = _stamps.insert(key, stamp);
  }
  // On whole device pixels, so that the stamp is copied, not resampled.
  const QSizeF logical = QSizeF(it->size()) / ratio;
  const QPointF at(std::round((box.center().x() - logical.width() / 2) * ratio) / ratio,
                   std::round((box.center().y() - logical.height() / 2) * ratio) / ratio);
  p.drawImage(at, *it);
}

QSize PrompterIndicators::sizeHint() const {
  int width = _bar ? _barWidth : 0;
  for (const Item& item : _items) width += (width ? spacing : 0) + _itemWidth(item);
  return {width, itemHeight};
}

void PrompterIndicators::paintEvent(QPaintEvent*) {
  // Drawn whole into a layer first and then laid down at the indicators' opacity, so that a ring
  // and the text on it do not show through each other.
  const qreal ratio = devicePixelRatioF();
  if (_layer.size() != size() * ratio) {
    _layer = QImage(size() * ratio, QImage::Format_ARGB32_Premultiplied);
    _layer.setDevicePixelRatio(ratio);
  }
  _layer.fill(Qt::transparent);
  QPainter p(&_layer);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  const AppThemeData& theme = AppThemes::currentTheme();
  // Opaque: a value drawn see-through and then laid down at the indicators' opacity would fade twice.
  QColor text = AppThemes::getPrimaryTextColor();
  text.setAlpha(255);
  const QColor cardGround = cardGroundFor(text, theme.primary);
  if (_bar) {
    const QRectF bar = barRect();
    QPainterPath track;
    track.addRoundedRect(bar, barHeight / 2.0, barHeight / 2.0);
    p.fillPath(track, halfOpaque(QColor(Qt::gray)));
    QLinearGradient fill(bar.topLeft(), bar.topRight());
    fill.setColorAt(0, halfOpaque(theme.secondary));
    fill.setColorAt(1, halfOpaque(theme.primary));
    p.save();
    p.setClipRect(QRectF(bar.left(), bar.top(), bar.width() * _share, bar.height()));
    p.fillPath(track, fill);
    p.restore();
    _drawText(p, bar, percentageText(_share), pixelFont(12, true), text);
  }
  for (int i = 0; i < _items.size(); ++i) {
    const Item& item = _items.at(i);
    const QRectF card = itemRect(i);
    QPainterPath shape;
    shape.addRoundedRect(card.adjusted(0.75, 0.75, -0.75, -0.75), 4, 4);
    // The same card in both modes, edged in the theme's colour.
    p.fillPath(shape, cardGround);
    p.setPen(QPen(theme.primary, 1.5));
    p.drawPath(shape);
    p.setPen(Qt::NoPen);
    const QRectF valueBox(card.left(), card.top() + 6, card.width(), 22);
    const QRectF labelBox(card.left(), card.top() + 28, card.width(), 14);
    if (item.value.isEmpty()) {
      const QString key = QStringLiteral("icon:") + item.icon + QLatin1Char(':') + text.name(QColor::HexArgb);
      _drawStamp(p, valueBox, key, QSize(16, 16), text, [&item](QPainter& q, const QRectF& box, const QColor& c) {
        MaterialIcons::paint(q, box, item.icon, c);
      });
    } else {
      _drawText(p, valueBox, item.value, pixelFont(12, true), text);
    }
    _drawText(p, labelBox, item.label, pixelFont(10), text);
  }
  p.end();
  QPainter out(this);
  // The cards hide what scrolls beneath them, whatever the row's opacity: a bright letter passing
  // behind a value would otherwise show through it. What is drawn on them takes that opacity.
  out.setRenderHint(QPainter::Antialiasing);
  for (int i = 0; i < _items.size(); ++i) {
    QPainterPath shape;
    shape.addRoundedRect(itemRect(i).adjusted(0.75, 0.75, -0.75, -0.75), 4, 4);
    out.fillPath(shape, cardGround);
  }
  out.setOpacity(_opacity);
  out.drawImage(QPointF(0, 0), _layer);
}
