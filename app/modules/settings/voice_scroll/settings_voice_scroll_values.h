#pragma once
// The window-free rules of the voice-scroll settings screen: each slider's stops, what a stop
// stores, the labels beside the sliders, the download progress text and the level meter's fill.
#include <QString>
#include "app_export.h"
#include "globals/models/voice_scroll.h"
#include "globals/widgets/settings_content_values.h"

namespace SettingsVoiceScrollValues {
using Stops = SettingsContentValues::Stops;

enum class Slider { accuracy, startScroll, animationDuration, opacity };

inline constexpr Stops accuracyStops{51, 100, 25};
inline constexpr Stops startScrollStops{10, 100, 9};
inline constexpr Stops animationDurationStops{100, 1000, 9};
inline constexpr Stops opacityStops{0, 1, 10};

APP_EXPORT Stops stopsOf(Slider slider);
// Stores the stop in the settings: the integers cut towards zero (the fifth accuracy stop, 58.84,
// stores 58), the opacity as the stop itself.
APP_EXPORT void applyStop(VoiceScroll& settings, Slider slider, int stop);
APP_EXPORT double valueOf(const VoiceScroll& settings, Slider slider);
// The stored integer; the opacity in percent, rounded (0.29 shows 29).
APP_EXPORT QString label(const VoiceScroll& settings, Slider slider);

// "Download 42%..." in the current language.
APP_EXPORT QString downloadProgressText(const QString& percent);

// The microphone level held to -40..0 dB, and the share of the meter it fills (0 at -40, 1 at 0).
APP_EXPORT double limitedLevel(double dbfs);
APP_EXPORT double levelFill(double dbfs);
APP_EXPORT QString levelText(double dbfs);  // "-12 dB"
}  // namespace SettingsVoiceScrollValues
