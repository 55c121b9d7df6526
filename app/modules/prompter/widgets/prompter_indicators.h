#pragma once
// The progress, speed and direction indicators of the control box, drawn at the layout's indicator opacity.
#include <QHash>
#include <QImage>
#include <QList>
#include <functional>
#include <QWidget>
#include "app_export.h"

class PrompterPageModel;
class QPainter;

class APP_EXPORT PrompterIndicators : public QWidget {
  Q_OBJECT
 public:
  struct Item {
    QString value;  // empty when the value is an icon
    QString icon;
    QString label;
    bool operator==(const Item&) const = default;
  };

  static constexpr int itemHeight = 48;
  static constexpr int barHeight = 16;
  static constexpr int spacing = 8;

  PrompterIndicators(PrompterPageModel* model, QWidget* parent = nullptr);

  // Reads the model again and resizes; windowWidth sets the bar's width (a quarter of it).
  void refresh(int windowWidth);

  // The percentage's text: no decimals when whole, else one, then " %".
  static QString percentageText(double share);

  bool showsBar() const { return _bar; }
  double barShare() const { return _share; }
  int barWidth() const { return _barWidth; }
  const QList<Item>& items() const { return _items; }
  // Where the bar and each item's card are drawn.
  QRectF barRect() const;
  QRectF itemRect(int index) const;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  static constexpr int ringRoom = 2;
  static constexpr int maxStamps = 64;

  int _itemWidth(const Item& item) const;
  void _repaint();
  // Draws text centred in box, ringed against what lies beneath.
  void _drawText(QPainter& p, const QRectF& box, const QString& text, const QFont& font, const QColor& color);
  // Draws what draw paints in an area of size, ringed, centred in box; made once per key.
  void _drawStamp(QPainter& p, const QRectF& box, const QString& key, QSize size, const QColor& color,
                  const std::function<void(QPainter&, const QRectF&, const QColor&)>& draw);

  PrompterPageModel* _model;
  bool _bar = false;
  double _share = 0;
  int _barWidth = 0;
  double _opacity = 1;
  QList<Item> _items;
  QImage _layer;
  QHash<QString, QImage> _stamps;
};
