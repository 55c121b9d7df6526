/*
 * Holds a chain of settings levels. Each level keeps one optional value per property, and lookups
 * fall back through its parents. One descriptor table ties each property to its stored name and
 * value kind. Each kind's number must equal the PropertyValue alternative it allows, which
 * _getSetValue checks on every set. Reading JSON builds the parent chain deepest first and checks
 * each value against its kind. A root's gaps are filled from the defaults. toJson and toText write
 * the same member layout back, with toText splicing in parent text rendered beforehand.
 */
#include "globals/models/properties.h"

#include <cstring>
#include <stdexcept>

namespace {
// _getSetValue compares these numbers with PropertyValue::index(), so each must equal its
// alternative's position. Position 0 is the empty value, which is why counting starts at 1 and
// matches the order of the visit in valueToJson.
enum Kind { kText = 1, kReal, kColor, kMargin, kBool, kInt, kProgress };

struct Descriptor {
  const char* property;
  const char* stored;
  Kind kind;
};

// The position in this table is the slot index into _values. Some stored names differ from the
// property names, for example the "key"-prefixed cue-marker entries. JSON always uses the stored
// name.
constexpr Descriptor descriptors[Properties::valueCount] = {
    {"editorFontName", "editorFontName", kText},
    {"editorFontSize", "editorFontSize", kReal},
    {"editorDefaultTextColor", "editorDefaultTextColor", kColor},
    {"editorBackgroundColor", "editorBackgroundColor", kColor},
    {"prompterFontName", "prompterFontName", kText},
    {"prompterFontSize", "prompterFontSize", kReal},
    {"prompterDefaultTextColor", "prompterDefaultTextColor", kColor},
    {"prompterBackgroundColor", "prompterBackgroundColor", kColor},
    {"prompterHorizontalMargin", "prompterHorizontalMargin", kMargin},
    {"prompterFontHeight", "prompterFontHeight", kReal},
    {"prompterShowCueMarker", "prompterShowCueMarker", kBool},
    {"prompterCueMarkerVerticalPosition", "keyPrompterCueMarkerVerticalPosition", kReal},
    {"prompterCueMarkerSize", "keyPrompterCueMarkerSize", kReal},
    {"prompterCueMarkerImage", "keyPrompterCueMarkerImage", kText},
    {"prompterCueMarkerColor", "keyPrompterCueMarkerColor", kColor},
    {"prompterProgressIndicatorType", "keyPrompterProgressIndicatorType", kProgress},
    {"prompterShowSpeedIndicator", "keyPrompterShowSpeedIndicator", kBool},
    {"prompterShowDirectionIndicator", "keyPrompterShowDirectionIndicator", kBool},
    {"prompterIndicatorOpacity", "keyPrompterIndicatorOpacity", kInt},
    {"prompterReverseTextOnController", "keyPrompterReverseTextOnController", kBool},
    {"prompterReverseTextOnHost", "keyPrompterReverseTextOnHost", kBool},
    {"prompterInitialSpeedIndex", "prompterInitialSpeedIndex", kInt},
    {"prompterInitialScrollPaused", "prompterInitialScrollPaused", kBool},
};

// A linear scan by stored name. It returns -1 when the name is absent.
int indexOfStored(const QString& storedName) {
  for (int i = 0; i < Properties::valueCount; ++i)
    if (storedName == QLatin1String(descriptors[i].stored)) return i;
  return -1;
}

// Every accessor goes through this, so an unknown stored name always throws invalid_argument and
// never indexes out of range.
int checkedIndex(const QString& storedName) {
  const int i = indexOfStored(storedName);
  if (i < 0) throw std::invalid_argument("Unexpected name: " + toStd(storedName));
  return i;
}

Json valueToJson(const PropertyValue& v) {
  return std::visit(
      [](const auto& x) -> Json {
        using T = std::decay_t<decltype(x)>;
        // An unset value is written as null, which valueFromJson reads back as unset.
        if constexpr (std::is_same_v<T, std::monostate>) return nullptr;
        else if constexpr (std::is_same_v<T, QString>) return toStd(x);
        else if constexpr (std::is_same_v<T, double>) return x;
        else if constexpr (std::is_same_v<T, ArgbColor>) return static_cast<std::uint64_t>(x.value);
        else if constexpr (std::is_same_v<T, HorizontalMargin>) {
          Json m = Json::object();
          m["item1"] = x.item1;
          m["item2"] = x.item2;
          return m;
        } else if constexpr (std::is_same_v<T, bool>) return x;
        else if constexpr (std::is_same_v<T, int>) return x;
        else return toStd(progressIndicatorTypeName(x));
      },
      v);
}

[[noreturn]] void wrongType(const char* stored) {
  throw std::invalid_argument(std::string("Invalid value for property: ") + stored);
}

double readReal(const Json& j, const char* stored) {
  // Only a number parsed as floating point passes. A JSON integer such as 16 is refused for a real
  // property.
  if (!j.is_number_float()) wrongType(stored);
  return j.get<double>();
}

PropertyValue valueFromJson(const Json& j, const Descriptor& d) {
  // Null means unset at this level, whatever the property's kind.
  if (j.is_null()) return {};
  switch (d.kind) {
    case kText:
      if (!j.is_string()) wrongType(d.stored);
      return fromStd(j.get<std::string>());
    case kReal: return readReal(j, d.stored);
    case kColor:
      // For example, -1 goes to 0xFFFFFFFFFFFFFFFF as an unsigned 64-bit value, and its low 32
      // bits give 0xFFFFFFFF.
      if (!j.is_number_integer()) wrongType(d.stored);
      // A colour is a 32-bit ARGB value; wider integers keep their low 32 bits.
      return ArgbColor{static_cast<quint32>(j.is_number_unsigned() ? j.get<std::uint64_t>()
                                                                     : static_cast<std::uint64_t>(j.get<std::int64_t>()))};
    case kMargin:
      // Both members must be present, and any further members are ignored.
      if (!j.is_object() || !j.contains("item1") || !j.contains("item2")) wrongType(d.stored);
      return HorizontalMargin{readReal(j["item1"], d.stored), readReal(j["item2"], d.stored)};
    case kBool:
      if (!j.is_boolean()) wrongType(d.stored);
      return j.get<bool>();
    case kInt:
      if (!j.is_number_integer()) wrongType(d.stored);
      // The range is checked before narrowing. 3000000000 is refused, while -5 and 2147483647
      // pass.
      if (j.is_number_unsigned() ? j.get<std::uint64_t>() > 0x7fffffffULL
                                 : (j.get<std::int64_t>() > INT32_MAX || j.get<std::int64_t>() < INT32_MIN))
        wrongType(d.stored);
      return static_cast<int>(j.get<std::int64_t>());
    case kProgress:
      if (!j.is_string()) wrongType(d.stored);
      // An unmatched name decodes to percentage and is not refused.
      return progressIndicatorTypeFromName(fromStd(j.get<std::string>()));
  }
  // This is reached only for a kind the switch does not handle.
  wrongType(d.stored);
}

// Depth 0 is the level passed in, so a chain read from JSON holds at most maxLevels levels.
constexpr int maxParentDepth = Properties::maxLevels - 1;

void checkLevelName(const Json& json) {
  const auto name = json.find("levelName");
  if (name == json.end() || !name->is_string()) throw std::invalid_argument("Invalid value for property: levelName");
}

// The level json holds, over parent; json is an object with a text under "levelName".
std::shared_ptr<Properties> readValues(const Json& json, std::shared_ptr<Properties> parent) {
  // The name is read without a check. Both callers run checkLevelName first.
  auto level = std::make_shared<Properties>(fromStd(json.find("levelName")->get<std::string>()), parent);
  for (const auto& d : descriptors) {
    const auto it = json.find(d.stored);
    // Members absent from the table are ignored. valueFromJson only returns the descriptor's own
    // kind or unset, so the kind check in the set passes.
    if (it != json.end()) level->_getSetValue(QString::fromLatin1(d.stored), true, valueFromJson(*it, d));
  }
  // A root always resolves: what it lacks comes from the defaults.
  if (!parent) {
    // The defaults are built once and then shared by every root read later.
    static const std::shared_ptr<const Properties> defaults = Properties::defaults();
    for (const auto& d : descriptors) {
      const QString stored = QString::fromLatin1(d.stored);
      // Only slots left unset are filled; values read from the JSON are kept.
      if (std::holds_alternative<std::monostate>(level->ownValue(stored)))
        level->_getSetValue(stored, true, defaults->ownValue(stored));
    }
  }
  return level;
}

std::shared_ptr<Properties> readLevel(const Json& json, int depth) {
  if (!json.is_object()) throw std::invalid_argument("Properties must be an object");
  // The depth is checked before the parent is read, so an overlong chain stops at the first level
  // past the limit and recursion stays bounded.
  if (depth > maxParentDepth) throw std::invalid_argument("Properties nested too deeply");
  checkLevelName(json);
  std::shared_ptr<Properties> parent;
  const auto p = json.find("parent");
  if (p != json.end() && !p->is_null()) {
    if (!p->is_object()) throw std::invalid_argument("Invalid value for property: parent");
    // The parent is read first, so readValues receives a finished chain and the root default fill
    // happens only at the deepest level.
    parent = readLevel(*p, depth + 1);
  }
  return readValues(json, std::move(parent));
}
}  // namespace

QString progressIndicatorTypeName(ProgressIndicatorTypes type) {
  switch (type) {
    case ProgressIndicatorTypes::percentage: return QStringLiteral("percentage");
    case ProgressIndicatorTypes::elapsedTime: return QStringLiteral("elapsedTime");
    case ProgressIndicatorTypes::remainingTime: return QStringLiteral("remainingTime");
  }
  // This covers a value outside the three named enumerators.
  return QStringLiteral("percentage");
}

ProgressIndicatorTypes progressIndicatorTypeFromName(const QString& name) {
  for (auto t : {ProgressIndicatorTypes::percentage, ProgressIndicatorTypes::elapsedTime,
                 ProgressIndicatorTypes::remainingTime})
    if (name.compare(progressIndicatorTypeName(t), Qt::CaseInsensitive) == 0) return t;
  // An unmatched name, including an empty one, gives percentage.
  return ProgressIndicatorTypes::percentage;
}

Properties::Properties(QString levelName_, std::shared_ptr<Properties> parent_)
    : levelName(std::move(levelName_)), parent(std::move(parent_)) {}

// A root level named "Settings" with a value set for each property listed in the table, used to
// fill the gaps of roots read from JSON.
std::shared_ptr<Properties> Properties::defaults() {
  auto p = std::make_shared<Properties>(QStringLiteral("Settings"));
  p->setEditorFontName(QStringLiteral("Roboto"));
  p->setEditorFontSize(16.0);
  p->setEditorDefaultTextColor(ArgbColor{0xFF000000});
  p->setEditorBackgroundColor(ArgbColor{0xFFFFFFFF});
  p->setPrompterFontName(QStringLiteral("Roboto"));
  p->setPrompterFontSize(64.0);
  p->setPrompterDefaultTextColor(ArgbColor{0xFFFFFFFF});
  p->setPrompterBackgroundColor(ArgbColor{0xFF000000});
  p->setPrompterHorizontalMargin(HorizontalMargin{0.0, 100.0});
  p->setPrompterFontHeight(0.0);
  p->setPrompterShowCueMarker(false);
  p->setPrompterCueMarkerVerticalPosition(50.0);
  p->setPrompterCueMarkerSize(64.0);
  p->setPrompterCueMarkerImage(QStringLiteral("Play Arrow"));
  p->setPrompterCueMarkerColor(ArgbColor{0xFF4CAF50});
  p->setPrompterProgressIndicatorType(ProgressIndicatorTypes::percentage);
  p->setPrompterShowSpeedIndicator(true);
  p->setPrompterShowDirectionIndicator(true);
  p->setPrompterIndicatorOpacity(6);
  p->setPrompterReverseTextOnController(false);
  p->setPrompterReverseTextOnHost(true);
  p->setPrompterInitialSpeedIndex(0);
  p->setPrompterInitialScrollPaused(false);
  return p;
}

// Built once, in table order, so an index in this list equals the slot index.
const QStringList& Properties::storedNames() {
  static const QStringList names = [] {
    QStringList n;
    for (const auto& d : descriptors) n << QString::fromLatin1(d.stored);
    return n;
  }();
  return names;
}

// Looks up by property name, not by stored name. An unknown name throws.
QString Properties::storedNameOf(const char* propertyName) {
  for (const auto& d : descriptors)
    if (std::strcmp(d.property, propertyName) == 0) return QString::fromLatin1(d.stored);
  throw std::invalid_argument(std::string("Unexpected name: ") + propertyName);
}

// Gets, or sets and then gets, one slot of this level only. The empty value is always allowed and
// clears the slot. A value of any other kind than the descriptor's throws before the slot changes.
PropertyValue Properties::_getSetValue(const QString& storedName, bool set, const PropertyValue& value) {
  const int i = checkedIndex(storedName);
  if (set) {
    if (!std::holds_alternative<std::monostate>(value) && static_cast<int>(value.index()) != descriptors[i].kind)
      throw std::invalid_argument("Invalid value for property: " + toStd(storedName));
    _values[i] = value;
  }
  return _values[i];
}

// Reads this level's own slot only, with no fallback, so it may return the empty value.
PropertyValue Properties::ownValue(const QString& storedName) const { return _values[checkedIndex(storedName)]; }

// Walks from this level up through the parents and stops at the first level holding the value. The
// origin name is given only when that level is an ancestor. The method throws when no level holds
// the value, which a root read from JSON avoids by taking defaults.
Resolved<PropertyValue> Properties::_resolveValue(const QString& storedName) const {
  const int i = checkedIndex(storedName);
  for (const Properties* level = this; level; level = level->parent.get()) {
    if (!std::holds_alternative<std::monostate>(level->_values[i]))
      return {level->_values[i], level == this ? std::nullopt : std::optional<QString>(level->levelName)};
  }
  throw std::runtime_error("Unresolved value for property: " + toStd(storedName));
}

// Copies values as resolved through other's chain, so this level then holds them itself whichever
// level of other supplied them. An unresolved value throws partway through, and the names already
// copied stay set.
void Properties::setSectionPrompterDisplayValues(const Properties& other) {
  static const char* const names[] = {
      "prompterFontName", "prompterFontSize", "prompterDefaultTextColor", "prompterBackgroundColor",
      "prompterHorizontalMargin", "prompterFontHeight", "prompterShowCueMarker",
      "prompterCueMarkerVerticalPosition", "prompterCueMarkerSize", "prompterCueMarkerImage",
      "prompterCueMarkerColor", "prompterProgressIndicatorType", "prompterShowSpeedIndicator",
      "prompterShowDirectionIndicator", "prompterIndicatorOpacity", "prompterReverseTextOnController",
      "prompterReverseTextOnHost"};
  // The list leaves out the two control values, which setSectionPrompterControlValues copies.
  for (const char* n : names) {
    const QString stored = storedNameOf(n);
    _getSetValue(stored, true, other._resolveValue(stored).value);
  }
}

void Properties::setSectionPrompterControlValues(const Properties& other) {
  for (const char* n : {"prompterInitialSpeedIndex", "prompterInitialScrollPaused"}) {
    const QString stored = storedNameOf(n);
    _getSetValue(stored, true, other._resolveValue(stored).value);
  }
}

Json Properties::toJson() const {
  // Room is made for levelName, parent and one member per value.
  Json j = objectWithRoom(2 + valueCount);
  j["levelName"] = toStd(levelName);
  // Ancestors are written recursively as nested objects, the form readLevel reads back.
  j["parent"] = parent ? parent->toJson() : Json(nullptr);
  // Unset slots are written as null, so reading the text back leaves them unset again.
  for (int i = 0; i < valueCount; ++i) j[descriptors[i].stored] = valueToJson(_values[i]);
  return j;
}

// Reading starts at depth 0, and the whole parent chain comes from the JSON.
std::shared_ptr<Properties> Properties::fromJson(const Json& json) { return readLevel(json, 0); }

// Reads a single level over a parent chain given by the caller. Any "parent" member is ignored and
// no depth check runs. A null parent makes this level a root, filled from the defaults.
std::shared_ptr<Properties> Properties::fromJsonOver(const Json& json, std::shared_ptr<Properties> parent) {
  if (!json.is_object()) throw std::invalid_argument("Properties must be an object");
  checkLevelName(json);
  return readValues(json, std::move(parent));
}

// parentText is inserted verbatim, so it must itself be JSON text, such as "null" or a parent's
// own toText output. The member order matches toJson.
std::string Properties::toText(std::string_view parentText) const {
  std::string out;
  out.reserve(32 + parentText.size() + 32 * valueCount);
  out += "{\"levelName\":";
  out += dumpJsonStd(Json(toStd(levelName)));
  // Splicing in the parent text lets callers reuse one rendered parent for many levels instead of
  // rendering it again for each.
  out += ",\"parent\":";
  out += parentText;
  for (int i = 0; i < valueCount; ++i) {
    // The stored names are plain ASCII: quoted, each is its own JSON text.
    out += ",\"";
    out += descriptors[i].stored;
    out += "\":";
    // "null" for an unset slot matches what valueToJson writes for the empty value.
    if (std::holds_alternative<std::monostate>(_values[i])) out += "null";
    else out += dumpJsonStd(valueToJson(_values[i]));
  }
  out += '}';
  return out;
}

std::shared_ptr<Properties> Properties::clone() const {
  // The whole parent chain is copied too, so later changes to the copy's ancestors do not reach
  // the original.
  auto copy = std::make_shared<Properties>(levelName, parent ? parent->clone() : nullptr);
  for (int i = 0; i < valueCount; ++i) copy->_values[i] = _values[i];
  return copy;
}
