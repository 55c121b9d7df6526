#pragma once
// Display settings in three levels ("Settings" over "Document" over "Script"): a level holds
// only what was set on it and inherits the rest from its parent.
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include "app_export.h"
#include "core/json_util.h"

enum class ProgressIndicatorTypes { percentage, elapsedTime, remainingTime };
APP_EXPORT QString progressIndicatorTypeName(ProgressIndicatorTypes type);
// Without regard to case; unknown names give percentage.
APP_EXPORT ProgressIndicatorTypes progressIndicatorTypeFromName(const QString& name);

struct ArgbColor {
  quint32 value = 0;
  bool operator==(const ArgbColor&) const = default;
};

// Start and end of the text, in percent of the width.
struct HorizontalMargin {
  double item1 = 0.0;
  double item2 = 100.0;
  bool operator==(const HorizontalMargin&) const = default;
};

template <typename T>
struct Resolved {
  T value;
  std::optional<QString> inheritedFrom;  // none when the level itself holds the value
};

using PropertyValue =
    std::variant<std::monostate, QString, double, ArgbColor, HorizontalMargin, bool, int, ProgressIndicatorTypes>;

class APP_EXPORT Properties {
 public:
  explicit Properties(QString levelName, std::shared_ptr<Properties> parent = nullptr);

  static constexpr int valueCount = 23;
  // The longest chain that fromJson() reads: a level and this many less one ancestors.
  static constexpr int maxLevels = 17;
  // The root level with every value at its default.
  static std::shared_ptr<Properties> defaults();
  static std::shared_ptr<Properties> fromJson(const Json& json);
  Json toJson() const;
  // toJson()'s compact text, with parentText (the parent's text, or "null") where the parent goes.
  // A writer of many levels over one parent writes the parent once.
  std::string toText(std::string_view parentText) const;
  // Reads json as fromJson() does, except that the level's parent is the given one, whatever json's
  // "parent" holds.
  static std::shared_ptr<Properties> fromJsonOver(const Json& json, std::shared_ptr<Properties> parent);
  std::shared_ptr<Properties> clone() const;  // deep copy of the chain

  QString levelName;
  std::shared_ptr<Properties> parent;

#define KV_PROPERTY(Type, name, Setter)                                   \
  Resolved<Type> name() const { return _resolve<Type>(#name); }           \
  void Setter(std::optional<Type> v) { _set(#name, v); }
  KV_PROPERTY(QString, editorFontName, setEditorFontName)
  KV_PROPERTY(double, editorFontSize, setEditorFontSize)
  KV_PROPERTY(ArgbColor, editorDefaultTextColor, setEditorDefaultTextColor)
  KV_PROPERTY(ArgbColor, editorBackgroundColor, setEditorBackgroundColor)
  KV_PROPERTY(QString, prompterFontName, setPrompterFontName)
  KV_PROPERTY(double, prompterFontSize, setPrompterFontSize)
  KV_PROPERTY(ArgbColor, prompterDefaultTextColor, setPrompterDefaultTextColor)
  KV_PROPERTY(ArgbColor, prompterBackgroundColor, setPrompterBackgroundColor)
  KV_PROPERTY(HorizontalMargin, prompterHorizontalMargin, setPrompterHorizontalMargin)
  KV_PROPERTY(double, prompterFontHeight, setPrompterFontHeight)
  KV_PROPERTY(bool, prompterShowCueMarker, setPrompterShowCueMarker)
  KV_PROPERTY(double, prompterCueMarkerVerticalPosition, setPrompterCueMarkerVerticalPosition)
  KV_PROPERTY(double, prompterCueMarkerSize, setPrompterCueMarkerSize)
  KV_PROPERTY(QString, prompterCueMarkerImage, setPrompterCueMarkerImage)
  KV_PROPERTY(ArgbColor, prompterCueMarkerColor, setPrompterCueMarkerColor)
  KV_PROPERTY(ProgressIndicatorTypes, prompterProgressIndicatorType, setPrompterProgressIndicatorType)
  KV_PROPERTY(bool, prompterShowSpeedIndicator, setPrompterShowSpeedIndicator)
  KV_PROPERTY(bool, prompterShowDirectionIndicator, setPrompterShowDirectionIndicator)
  KV_PROPERTY(int, prompterIndicatorOpacity, setPrompterIndicatorOpacity)
  KV_PROPERTY(bool, prompterReverseTextOnController, setPrompterReverseTextOnController)
  KV_PROPERTY(bool, prompterReverseTextOnHost, setPrompterReverseTextOnHost)
  KV_PROPERTY(int, prompterInitialSpeedIndex, setPrompterInitialSpeedIndex)
  KV_PROPERTY(bool, prompterInitialScrollPaused, setPrompterInitialScrollPaused)
#undef KV_PROPERTY

  // This level's own value under a stored name; with set, stores value first.
  // Throws "Unexpected name: " for a name that is not one of the 23.
  PropertyValue _getSetValue(const QString& storedName, bool set = false, const PropertyValue& value = {});
  PropertyValue ownValue(const QString& storedName) const;
  Resolved<PropertyValue> _resolveValue(const QString& storedName) const;

  void setSectionPrompterDisplayValues(const Properties& other);
  void setSectionPrompterControlValues(const Properties& other);

  // Stored names in field and JSON order.
  static const QStringList& storedNames();
  static QString storedNameOf(const char* propertyName);

 private:
  template <typename T>
  Resolved<T> _resolve(const char* propertyName) const {
    Resolved<PropertyValue> r = _resolveValue(storedNameOf(propertyName));
    return {std::get<T>(r.value), r.inheritedFrom};
  }
  template <typename T>
  void _set(const char* propertyName, const std::optional<T>& v) {
    _getSetValue(storedNameOf(propertyName), true, v ? PropertyValue(*v) : PropertyValue());
  }
  PropertyValue _values[valueCount];
};
