#pragma once
// Picks a colour of the fixed palette: a strip of colour groups and a list of the selected group's
// shades. Choosing a group only shows its shades; tapping a shade picks it.
#include <QColor>
#include <QSizeF>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>
#include "app_export.h"

class QScrollArea;
namespace detail {
class SwatchStrip;
}

class APP_EXPORT MaterialColorPicker : public QWidget {
  Q_OBJECT
 public:
  static constexpr int groupExtent = 60;     // height of the group strip, width of the group column
  static constexpr int groupCircle = 25;
  static constexpr int groupCell = 48;       // room for one circle along the strip
  static constexpr int tileShort = 50;       // tile width on a landscape screen, height on a portrait one
  static constexpr int tileLongLandscape = 220;
  static constexpr int tileLongPortrait = 250;
  static constexpr int shadowRoom = 12;      // space around the tiles for the selected one's shadow

  // The picker takes half of the available width and height; it stands in landscape when the
  // available size is wider than high.
  MaterialColorPicker(const QColor& selectedColor, QSizeF available, QWidget* parent = nullptr);

  // Shows the picker in a dialog over the window; the dialog closes before the chosen colour is
  // answered, none when it was closed without a choice. Title: none gives no title.
  static QCoro::Task<std::optional<QColor>> pick(QColor selectedColor, std::optional<QString> title = std::nullopt);

  bool isLandscape() const { return _landscape; }
  int selectedGroup() const { return _group; }
  // The marked shade of the group shown; it stays with its own group while another is looked at.
  std::optional<int> selectedShade() const;
  QList<QRgb> shades() const;

  detail::SwatchStrip* groupStrip() const { return _groups; }
  detail::SwatchStrip* shadeStrip() const { return _shadeStrip; }
  QScrollArea* groupScroll() const { return _groupScroll; }
  QScrollArea* shadeScroll() const { return _shadeScroll; }
  // Where a group's circle and a shade's tile lie, in the coordinates of their strip.
  QRect groupRect(int group) const;
  QRect shadeRect(int shade) const;

  QSize sizeHint() const override { return _box; }

 Q_SIGNALS:
  void colorChange(const QColor& color);

 private:
  void _selectGroup(int group);
  void _tapShade(int shade);

  QSize _box;
  bool _landscape;
  int _group = 0;
  std::optional<int> _shade;
  int _shadeGroup = 0;
  detail::SwatchStrip* _groups = nullptr;
  detail::SwatchStrip* _shadeStrip = nullptr;
  QScrollArea* _groupScroll = nullptr;
  QScrollArea* _shadeScroll = nullptr;
};

namespace detail {
// One scrolling strip of circles (groups) or tiles (shades) with the selected one's shadow.
class APP_EXPORT SwatchStrip : public QWidget {
  Q_OBJECT
 public:
  enum class Shape { circle, tile };
  SwatchStrip(Shape shape, Qt::Orientation orientation, QSize cell, QWidget* parent = nullptr);

  void setColors(QList<QRgb> colors, std::optional<int> selected);
  const QList<QRgb>& colors() const { return _colors; }
  std::optional<int> selected() const { return _selected; }
  // What a screen reader says of each swatch, in the order of the colours.
  void setNames(QStringList names);
  QString nameOf(int index) const { return _names.value(index); }
  // The swatch the keyboard is on: the arrows move it, Space and Return tap it.
  int current() const { return _current; }
  QRect cellRect(int index) const;
  QRect swatchRect(int index) const;
  QSize sizeHint() const override;

 Q_SIGNALS:
  void tapped(int index);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;

 private:
  void _setCurrent(int index);

  Shape _shape;
  Qt::Orientation _orientation;
  QSize _cell;
  QList<QRgb> _colors;
  std::optional<int> _selected;
  QStringList _names;
  int _current = 0;
};
}  // namespace detail
