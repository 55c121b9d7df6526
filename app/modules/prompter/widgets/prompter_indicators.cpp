#include "modules/prompter/widgets/prompter_indicators.h"
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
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
  _items.clear();
  _bar = false;
  const ScriptLayoutResult* layout = _model ? _model->layout() : nullptr;
  if (layout) {
    _opacity = std::clamp(layout->indicatorOpacity, 0.0, 1.0);
    switch (layout->progressIndicatorType) {
      case ProgressIndicatorTypes::percentage:
        _bar = true;
        _share = std::clamp(_model->scriptPercentage(), 0.0, 1.0);
        _barWidth = std::max(0, windowWidth / 4);
        break;
      case ProgressIndicatorTypes::elapsedTime:
        _items.append({_model->timeProgressText(), {}, tr_(QStringLiteral("prompterIndicatorElapsedTimeLabel"))});
        break;
      case ProgressIndicatorTypes::remainingTime:
        _items.append({_model->timeProgressText(), {}, tr_(QStringLiteral("prompterIndicatorRemainingTimeLabel"))});
        break;
    }
    if (layout->showSpeedIndicator)
      _items.append({QString::number(_model->shownSpeed()), {}, tr_(QStringLiteral("prompterIndicatorSpeedLabel"))});
    if (layout->showDirectionIndicator)
      _items.append({{},
                     _model->isMoveDownward() ? QStringLiteral("arrow_upward") : QStringLiteral("arrow_downward"),
                     tr_(QStringLiteral("prompterIndicatorDirectionLabel"))});
  }
  resize(sizeHint());
  updateGeometry();  // inside the remote layout's row the layout gives the width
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
  const QColor text = AppThemes::getPrimaryTextColor();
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
    p.setFont(pixelFont(12, true));
    const QString label = percentageText(_share);
    drawRinged(p, text, [&](const QColor& c) {
      p.setPen(c);
      p.drawText(bar, Qt::AlignCenter, label);
    });
  }
  for (int i = 0; i < _items.size(); ++i) {
    const Item& item = _items.at(i);
    const QRectF card = itemRect(i);
    QPainterPath shape;
    shape.addRoundedRect(card, 4, 4);
    if (!theme.isDark()) {
      QLinearGradient ground(card.topLeft(), card.bottomLeft());
      ground.setColorAt(0, theme.secondary);
      ground.setColorAt(1, theme.primary);
      p.fillPath(shape, ground);
    }
    const QRectF valueBox(card.left(), card.top() + 6, card.width(), 22);
    const QRectF labelBox(card.left(), card.top() + 28, card.width(), 14);
    if (item.value.isEmpty()) {
      const QRectF iconBox(valueBox.center().x() - 8, valueBox.center().y() - 8, 16, 16);
      drawRinged(p, text, [&](const QColor& c) { MaterialIcons::paint(p, iconBox, item.icon, c); });
    } else {
      p.setFont(pixelFont(12, true));
      drawRinged(p, text, [&](const QColor& c) {
        p.setPen(c);
        p.drawText(valueBox, Qt::AlignCenter, item.value);
      });
    }
    p.setFont(pixelFont(10));
    drawRinged(p, text, [&](const QColor& c) {
      p.setPen(c);
      p.drawText(labelBox, Qt::AlignCenter, item.label);
    });
  }
  p.end();
  QPainter out(this);
  out.setOpacity(_opacity);
  out.drawImage(QPointF(0, 0), _layer);
}
