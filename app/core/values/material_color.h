#pragma once
// A ten-shade colour swatch (keys 50, 100 ... 900) around a primary colour, the primary being shade 500.
#include <QColor>
#include <QList>
#include <QMap>
#include "app_export.h"

class APP_EXPORT MaterialColor {
 public:
  MaterialColor() = default;
  MaterialColor(QColor primary, QMap<int, QColor> shades) : _primary(primary), _shades(std::move(shades)) {}

  QColor primary() const { return _primary; }
  // The shade of the given key; the primary colour for an unknown key.
  QColor shade(int key) const { return _shades.value(key, _primary); }
  QList<int> keys() const { return _shades.keys(); }
  const QMap<int, QColor>& shades() const { return _shades; }

  bool operator==(const MaterialColor& other) const = default;

 private:
  QColor _primary;
  QMap<int, QColor> _shades;
};
