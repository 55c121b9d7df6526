/*
 * Turns a slider's stop index into the stored setting and back into the slider value and caption,
 * and does the level-meter arithmetic. Each `Stops` has a minimum, a maximum and a number of
 * divisions, so stop k stands for min + (max − min) × k / divisions. The integer settings are cut
 * towards zero; the opacity keeps the fraction.
 */
#include "modules/settings/voice_scroll/settings_voice_scroll_values.h"

#include <algorithm>
#include <cmath>
#include "translations/app_translations.h"

namespace SettingsVoiceScrollValues {

Stops stopsOf(Slider slider) {
  switch (slider) {
    case Slider::accuracy: return accuracyStops;
    case Slider::startScroll: return startScrollStops;
    case Slider::animationDuration: return animationDurationStops;
    case Slider::opacity: return opacityStops;
  }
  // This line is reached only with a value outside the enum; the opacity stops are then returned.
  return opacityStops;
}

void applyStop(VoiceScroll& settings, Slider slider, int stop) {
  const Stops stops = stopsOf(slider);
  // Out-of-range stops are held to the ends; for example, stop 12 on the animation slider, which
  // has 9 divisions, becomes 9.
  const int k = std::clamp(stop, 0, stops.divisions);
  // k / divisions first: the opacity stops are then the tenths themselves (0.3, not 0.30000000000000004).
  const double value = stops.min + (stops.max - stops.min) * (double(k) / stops.divisions);
  switch (slider) {
    // For example, animation stop 9 gives 100 + 900 × 9/9 = 1000 ms, and accuracy stop 25 gives
    // 100.
    case Slider::accuracy: settings.accuracy = int(std::trunc(value)); break;
    case Slider::startScroll: settings.startScrollAfterTextRecognizedPercentage = int(std::trunc(value)); break;
    case Slider::animationDuration: settings.scrollAnimationDurationMs = int(std::trunc(value)); break;
    case Slider::opacity: settings.unrecognizedLineBackgroundOpacity = value; break;
  }
}

double valueOf(const VoiceScroll& settings, Slider slider) {
  switch (slider) {
    case Slider::accuracy: return settings.accuracy;
    case Slider::startScroll: return settings.startScrollAfterTextRecognizedPercentage;
    case Slider::animationDuration: return settings.scrollAnimationDurationMs;
    case Slider::opacity: return settings.unrecognizedLineBackgroundOpacity;
  }
  return 0;
}

QString label(const VoiceScroll& settings, Slider slider) {
  // The opacity is shown in percent, for example 0.3 shows "30"; all other sliders show their
  // stored integer.
  if (slider == Slider::opacity) return QString::number(std::lround(settings.unrecognizedLineBackgroundOpacity * 100.0));
  return QString::number(int(valueOf(settings, slider)));
}

QString downloadProgressText(const QString& percent) {
  return tr_(QStringLiteral("voiceScrollVoiceLanguageDownloadButton")) + QLatin1Char(' ') + percent + QStringLiteral("%...");
}

// A non-finite level, such as the minus infinity of pure silence, is shown as the floor of −40.
double limitedLevel(double dbfs) { return std::isfinite(dbfs) ? std::clamp(dbfs, -40.0, 0.0) : -40.0; }

// The fill is linear across the 40 dB range; for example, −10 dBFS fills 1 − 10/40 = 0.75 of the
// meter.
double levelFill(double dbfs) { return std::clamp(1.0 + limitedLevel(dbfs) / 40.0, 0.0, 1.0); }

// The level is rounded to a whole decibel; for example, −12.4 shows "-12 dB".
QString levelText(double dbfs) { return QString::number(std::lround(limitedLevel(dbfs))) + QStringLiteral(" dB"); }

}  // namespace SettingsVoiceScrollValues
