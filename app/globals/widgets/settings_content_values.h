#pragma once
// The window-free rules of the properties form: the drop-down lists, the sliders' stops and what
// each stop stores, the value labels, and the check and input filter of the custom-value dialog.
#include <QList>
#include <QString>
#include <optional>
#include "app_export.h"
#include "globals/models/properties.h"

namespace SettingsContentValues {

// An entry of a drop-down: the value text it stands for and its label (a translation key or the text).
struct Item {
  QString value;
  QString label;
};

inline const QString customValue = QStringLiteral("[CUSTOM]");

APP_EXPORT QList<Item> fontSizeItems();
APP_EXPORT QList<Item> fontHeightItems();  // labels already translated
APP_EXPORT QList<Item> progressIndicatorTypeItems();
// Throws std::logic_error "Unexpected progressIndicatorType: " for a value outside the enumeration.
APP_EXPORT QString progressIndicatorTypeLabel(ProgressIndicatorTypes type);

// A slider from min to max in equal divisions: stop k lies at min + k (max - min) / divisions.
struct APP_EXPORT Stops {
  double min = 0;
  double max = 1;
  int divisions = 1;
  int count() const { return divisions + 1; }
  double at(int stop) const;
  // The stop nearest to a value, clamped to the slider.
  int nearest(double value) const;
  double step() const { return (max - min) / divisions; }
};

inline constexpr Stops marginStops{0, 100, 20};
inline constexpr Stops positionStops{0, 100, 10};
inline constexpr Stops sizeStops{16, 128, 7};
// Eleven divisions over 0..10 and ten over 0..9: the stops fall between whole numbers, and what
// is stored is the stop cut to a whole number, so every value stays reachable.
inline constexpr Stops opacityStops{0, 10, 11};
inline constexpr Stops speedStops{0, 9, 10};

APP_EXPORT double marginForStop(int stop);
APP_EXPORT double positionForStop(int stop);
APP_EXPORT double sizeForStop(int stop);
APP_EXPORT int opacityForStop(int stop);
APP_EXPORT int speedIndexForStop(int stop);

// Labels shown beside the sliders.
APP_EXPORT QString marginLabel(const HorizontalMargin& margin);  // each end to the nearest whole number
APP_EXPORT QString positionLabel(double position);              // "50 (Middle)"
APP_EXPORT QString speedLabel(int speedIndex);                  // the index plus one

// What the custom-value field keeps of a text: digits, one decimal point, at most two decimals.
APP_EXPORT QString filterCustomInput(const QString& text);

struct CustomRange {
  double min;
  double max;
  QString minText;
  QString maxText;
  QString messageKey;  // "{} and {}" filled with the two ends
};
APP_EXPORT CustomRange fontSizeRange();
APP_EXPORT CustomRange fontHeightRange();
// The number a custom text reads as, when it reads as one.
APP_EXPORT std::optional<double> parseCustom(const QString& text);
// None when the text reads as a number within the range (both ends included); else the message.
APP_EXPORT std::optional<QString> validateCustom(const QString& text, const CustomRange& range);

}  // namespace SettingsContentValues
