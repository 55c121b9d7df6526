/*
 * Encodes and decodes the four input commands. Each toJson writes "type" from typeName and then
 * the class's fields. props lists the same field values without "type". Each fromJson reads those
 * fields back through BaseCommand's member helpers, which throw for a member that is missing or of
 * the wrong kind. Enum fields are written with enumName and read with enumFromName, so an
 * unmatched name decodes to the enumeration's default and does not throw. The keyboard command
 * also turns key events into commands and builds the key label shown to users.
 */
#include "globals/models/input_commands.h"

#include <QCoreApplication>
#include <QHash>
#include "core/utils/logical_keys.h"

namespace {
// The reader is passed in as a pointer, so this free helper never has to name BaseCommand's
// protected reader itself.
template <typename E>
E enumMember(const Json& json, const char* key, QString (*read)(const Json&, const char*)) {
  // For example, "TAP" decodes as tap because case is ignored, and an unmatched name such as
  // "swipe" also decodes as tap, the default.
  return enumFromName<E>(read(json, key));
}
}  // namespace

// --- keyboard

bool KeyboardInputCommand::isMacKeyboard() {
#ifdef Q_OS_MACOS
  // On macOS, Qt swaps Control and Meta unless this attribute is set.
  return !QCoreApplication::testAttribute(Qt::AA_MacDontSwapCtrlAndMeta);
#else
  // On other platforms no swap is in force, so Qt's Control flag is the Control key.
  return false;
#endif
}

bool KeyboardInputCommand::controlHeld(Qt::KeyboardModifiers modifiers, bool macKeyboard) {
  // The application's own shortcuts keep Command where Mac users expect it, so the swap stays on
  // for them and is undone only here, where the physical Control key is what a shortcut records.
  return modifiers.testFlag(macKeyboard ? Qt::MetaModifier : Qt::ControlModifier);
}

// Meta is never tested, so a Command key on a Mac keyboard leaves no trace in the command.
KeyboardInputCommand KeyboardInputCommand::fromKeyEvent(const QKeyEvent& event) {
  const Qt::KeyboardModifiers m = event.modifiers();
  return KeyboardInputCommand(LogicalKeys::fromKeyEvent(event), controlHeld(m), m.testFlag(Qt::ShiftModifier),
                              m.testFlag(Qt::AltModifier));
}

Json KeyboardInputCommand::toJson() const {
  Json j = Json::object();
  j["type"] = toStd(typeName());
  // The explicit 64-bit cast fixes the JSON integer type whatever qint64 is defined as.
  j["logicalKeyId"] = static_cast<std::int64_t>(logicalKeyId);
  j["control"] = control;
  j["shift"] = shift;
  j["alt"] = alt;
  return j;
}

Json KeyboardInputCommand::props() const {
  // The values come in the same order as the members toJson writes, so equality and hashing cover
  // every decoded field.
  return Json::array({static_cast<std::int64_t>(logicalKeyId), control, shift, alt});
}

KeyboardInputCommand KeyboardInputCommand::fromJson(const Json& json) {
  // Each helper throws CommandDecodeError-style failures for a missing member, so no partial
  // command is built.
  return KeyboardInputCommand(integerMember(json, "logicalKeyId"), boolMember(json, "control"),
                              boolMember(json, "shift"), boolMember(json, "alt"));
}

QString KeyboardInputCommand::fixKeyLabel(const QString& label) {
  // Only the space label is replaced; all other labels pass through unchanged.
  static const QHash<QString, QString> _mapKeyLabelFix = {{QStringLiteral(" "), QStringLiteral("Space")}};
  return _mapKeyLabelFix.value(label, label);
}

QString KeyboardInputCommand::getKeyLabel() const {
  QStringList modifiers;
  if (control) modifiers << QStringLiteral("Control");
  if (shift) modifiers << QStringLiteral("Shift");
  if (alt) modifiers << QStringLiteral("Alt");
  // For example, Control and Alt held give "Control-Alt", then "-" is appended. With no modifiers,
  // label stays empty and the key's label stands alone.
  QString label = modifiers.join(QLatin1Char('-'));
  if (!modifiers.isEmpty()) label += QLatin1Char('-');
  // A space key's label " " becomes "Space", so Shift with space reads "Shift-Space".
  return label + fixKeyLabel(LogicalKeys::label(logicalKeyId));
}

// --- gesture

Json GestureInputCommand::toJson() const {
  Json j = Json::object();
  j["type"] = toStd(typeName());
  j["gestureType"] = toStd(enumName(gestureType));
  return j;
}
Json GestureInputCommand::props() const { return Json::array({toStd(enumName(gestureType))}); }
GestureInputCommand GestureInputCommand::fromJson(const Json& json) {
  return GestureInputCommand(enumMember<InputGestureTypes>(json, "gestureType", &BaseCommand::textMember));
}

// --- media

Json MediaInputCommand::toJson() const {
  Json j = Json::object();
  j["type"] = toStd(typeName());
  j["mediaEventType"] = toStd(enumName(mediaEventType));
  return j;
}
Json MediaInputCommand::props() const { return Json::array({toStd(enumName(mediaEventType))}); }
MediaInputCommand MediaInputCommand::fromJson(const Json& json) {
  return MediaInputCommand(enumMember<MediaEventTypes>(json, "mediaEventType", &BaseCommand::textMember));
}

// --- panel

Json PanelInputCommand::toJson() const {
  Json j = Json::object();
  j["type"] = toStd(typeName());
  j["prompterAction"] = toStd(enumName(prompterAction));
  // The member is always written, as null when there is no parameter.
  j["parameter"] = parameter ? *parameter : Json(nullptr);
  return j;
}
Json PanelInputCommand::props() const {
  // Including null keeps a command without a parameter unequal to one whose parameter is an empty
  // array.
  return Json::array({toStd(enumName(prompterAction)), parameter ? *parameter : Json(nullptr)});
}
PanelInputCommand PanelInputCommand::fromJson(const Json& json) {
  const PrompterActions action = enumMember<PrompterActions>(json, "prompterAction", &BaseCommand::textMember);
  std::optional<Json> parameter;
  const auto it = json.find("parameter");
  // A missing or null member means no parameter. Any value that is not an array throws.
  if (it != json.end() && !it->is_null()) {
    if (!it->is_array()) throw CommandDecodeError("Member parameter must be a list");
    parameter = Json(*it);
  }
  return PanelInputCommand(action, std::move(parameter));
}
