#pragma once
// The colour pickers' fixed palette: twenty groups of the Material Design (2014) swatches, the
// shades each group offers, and which group and shade a colour preselects.
#include <QColor>
#include <QList>
#include <QString>
#include <optional>
#include "app_export.h"

struct APP_EXPORT MaterialSwatch {
  enum class Kind { primary, accent, grey, blackOrWhite, plain };
  Kind kind = Kind::plain;
  QRgb color = 0;       // the swatch's own colour: shade 500 of a primary, A200 of an accent
  QList<QRgb> shades;   // 50 ... 900 of a primary, A100 ... A700 of an accent, grey's twelve
};

struct APP_EXPORT MaterialColorGroup {
  QString name;
  QList<MaterialSwatch> colors;  // a hue and, where it has one, its accent
};

class APP_EXPORT MaterialPalette {
 public:
  MaterialPalette() = delete;

  static constexpr int groupCount = 20;
  static constexpr int redGroup = 1;  // taken when a colour is in no group

  static const QList<MaterialColorGroup>& groups();
  // The shades the picker lists for a group, swatch after swatch.
  static QList<QRgb> shadesOf(const MaterialColorGroup& group);
  // The colour of a group's circle: its first swatch's own colour.
  static QRgb groupColor(const MaterialColorGroup& group);

  struct Selection {
    int group = redGroup;
    std::optional<int> shade;
    bool operator==(const Selection&) const = default;
  };
  // The first shade, in palette order, with the same 32-bit ARGB value; red and no shade otherwise.
  static Selection preselect(QRgb argb);
};
