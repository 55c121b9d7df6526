/*
 * Supplies the widget-free data behind the properties form: the drop-down item lists, the mapping
 * from slider stops to stored values, the text beside each slider, and the filtering, parsing and
 * range check of the custom-value dialog. Every slider helper goes through Stops::at, which clamps
 * the stop before interpolating, so an out-of-range stop reads as the nearest end. parseCustom is
 * the one parser of custom text, and validateCustom builds on it, returning a translated message
 * filled with the range ends when the text fails.
 */
#include "globals/widgets/settings_content_values.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>
#include "core/utils/misc_helper.h"
#include "translations/app_translations.h"

namespace SettingsContentValues {

// Each size's value and label are the same decimal text; for example, 24 gives {"24", "24"}.
QList<Item> fontSizeItems() {
  QList<Item> items;
  for (int size : {12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 64, 72, 96})
    items << Item{QString::number(size), QString::number(size)};
  return items;
}

// The "0" entry is labelled as no change instead of as a number, while every other entry shows its
// own value.
QList<Item> fontHeightItems() {
  return {{QStringLiteral("0"), tr_(QStringLiteral("labelNoChange"))},
          {QStringLiteral("1"), QStringLiteral("1")},
          {QStringLiteral("1.5"), QStringLiteral("1.5")},
          {QStringLiteral("2"), QStringLiteral("2")},
          {QStringLiteral("3"), QStringLiteral("3")}};
}

// The switch has no default, so a value outside the three enumerators falls through to the throw
// below.
QString progressIndicatorTypeLabel(ProgressIndicatorTypes type) {
  switch (type) {
    case ProgressIndicatorTypes::percentage: return tr_(QStringLiteral("dialogSettingsContentPrompterProgressIndicatorTypePct"));
    case ProgressIndicatorTypes::elapsedTime:
      return tr_(QStringLiteral("dialogSettingsContentPrompterProgressIndicatorTypeElTime"));
    case ProgressIndicatorTypes::remainingTime:
      return tr_(QStringLiteral("dialogSettingsContentPrompterProgressIndicatorTypeRemTime"));
  }
  throw std::logic_error("Unexpected progressIndicatorType: " + std::to_string(int(type)));
}

// Values come from progressIndicatorTypeName and labels from progressIndicatorTypeLabel, in the
// order percentage, elapsed, remaining.
QList<Item> progressIndicatorTypeItems() {
  QList<Item> items;
  for (auto type : {ProgressIndicatorTypes::percentage, ProgressIndicatorTypes::elapsedTime,
                    ProgressIndicatorTypes::remainingTime})
    items << Item{progressIndicatorTypeName(type), progressIndicatorTypeLabel(type)};
  return items;
}

// Clamping first makes stop -1 read as min and any stop past divisions read as max. For
// sizeStops{16, 128, 7}, stop 3 gives 16 + 112 * 3 / 7 = 64, and the product is a double, so the
// division is not truncated.
double Stops::at(int stop) const {
  stop = std::clamp(stop, 0, divisions);
  return min + (max - min) * stop / divisions;
}

// A non-finite value maps to stop 0. Otherwise the offset is divided by the step and rounded: for
// positionStops (step 10), 47 gives 4.7, which becomes stop 5, and 45 also gives stop 5 because
// lround takes halves away from zero.
int Stops::nearest(double value) const {
  if (!std::isfinite(value)) return 0;
  return std::clamp(int(std::lround((value - min) / step())), 0, divisions);
}

double marginForStop(int stop) { return marginStops.at(stop); }
double positionForStop(int stop) { return positionStops.at(stop); }
double sizeForStop(int stop) { return sizeStops.at(stop); }
// For opacityStops, stop 6 gives 60 / 11 ≈ 5.45, which is cut to 5, and stop 11 gives exactly 10.
int opacityForStop(int stop) { return int(std::trunc(opacityStops.at(stop))); }
// For speedStops, stop 5 gives 4.5, which is cut to index 4 (shown by speedLabel as 5), and stop
// 10 gives 9.
int speedIndexForStop(int stop) { return int(std::trunc(speedStops.at(stop))); }

// For example, ends of 12.5 and 87.4 give "13 – 87".
QString marginLabel(const HorizontalMargin& margin) {
  // std::round takes halves away from zero.
  return QStringLiteral("%1 \u2013 %2").arg(std::round(margin.item1)).arg(std::round(margin.item2));
}

// The comparisons are exact; 0, 50 and 100 are what positionForStop yields at stops 0, 5 and 10,
// and any other value gets no suffix.
QString positionLabel(double position) {
  QString text = MiscHelper::formatDouble(position);
  if (position == 0) text += QLatin1Char(' ') + tr_(QStringLiteral("labelVerticalPositionSuffixTop"));
  else if (position == 50) text += QLatin1Char(' ') + tr_(QStringLiteral("labelVerticalPositionSuffixMiddle"));
  else if (position == 100) text += QLatin1Char(' ') + tr_(QStringLiteral("labelVerticalPositionSuffixBottom"));
  return text;
}

QString speedLabel(int speedIndex) { return QString::number(speedIndex + 1); }

QString filterCustomInput(const QString& text) {
  // Read left to right this keeps what the pattern ^\d*\.?\d{0,2} matches; a stray character typed
  // in the middle is dropped on its own instead of cutting off everything after it.
  QString out;
  // For example, "1a2.3.456" becomes "12.34": the letter and the second point are dropped, and the
  // 5 and 6 come after two decimals.
  int decimals = -1;  // -1 until the point
  for (const QChar c : text) {
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
      if (decimals >= 2) continue;
      if (decimals >= 0) ++decimals;
      out += c;
    } else if (c == QLatin1Char('.') && decimals < 0) {
      decimals = 0;
      out += c;
    }
  }
  return out;
}

// Both ends are inclusive in validateCustom; the texts fill the message's two placeholders.
CustomRange fontSizeRange() {
  return {1, 128, QStringLiteral("1"), QStringLiteral("128"), QStringLiteral("dialogCustomFontSizeErrorBetweenAllowedRange")};
}

CustomRange fontHeightRange() {
  return {0, 8, QStringLiteral("0"), QStringLiteral("8"),
          QStringLiteral("dialogCustomFontHeightErrorMustBetweenAllowedRange")};
}

std::optional<double> parseCustom(const QString& text) {
  const QByteArray bytes = text.trimmed().toLatin1();
  if (bytes.isEmpty()) return std::nullopt;
  double value = 0;
  const char* begin = bytes.constData();
  const char* end = begin + bytes.size();
  // The fixed format reads no exponent, so in "1e3" parsing stops at 'e', and the end check below
  // rejects the text.
  const auto [ptr, ec] = std::from_chars(begin, end, value, std::chars_format::fixed);
  // The whole trimmed text must be consumed, so "12abc" gives no value instead of 12.
  if (ec != std::errc() || ptr != end || !std::isfinite(value)) return std::nullopt;
  return value;
}

// Empty or unreadable text gets the message too; for fontSizeRange, "0.5" is below 1 and yields
// the message filled with "1" and "128".
std::optional<QString> validateCustom(const QString& text, const CustomRange& range) {
  const std::optional<double> value = parseCustom(text);
  if (value && *value >= range.min && *value <= range.max) return std::nullopt;
  return tr_(range.messageKey, {range.minText, range.maxText});
}

}  // namespace SettingsContentValues
