/*
 * Decodes commands from JSON into their concrete classes by the name in "type", and gives those
 * classes member readers that throw CommandDecodeError on a missing or mistyped member. Equality
 * and hashing both use the command type plus a canonical form of its props, so commands that
 * compare equal also hash equally. CommandKey wraps a shared pointer so that commands can serve as
 * keys in Qt hashes through the qHash overloads at the end.
 */
#include "globals/models/base_command.h"

#include <cmath>
#include "globals/models/input_commands.h"
#include "globals/models/remote_commands.h"

namespace {
// A deep, order-free view of a value: maps compare by key whatever their order, and a number
// compares (and hashes) the same whether it arrived as an integer or as a whole real.
nlohmann::json canonical(const Json& value) {
  switch (value.type()) {
    case Json::value_t::object: {
      nlohmann::json out = nlohmann::json::object();
      for (auto it = value.begin(); it != value.end(); ++it) out[it.key()] = canonical(it.value());
      return out;
    }
    case Json::value_t::array: {
      nlohmann::json out = nlohmann::json::array();
      for (const auto& v : value) out.push_back(canonical(v));
      return out;
    }
    // An unsigned value within the signed range becomes signed, so 5 read as unsigned equals 5
    // read as signed. Larger values stay unsigned.
    case Json::value_t::number_unsigned: {
      const auto u = value.get<std::uint64_t>();
      if (u <= static_cast<std::uint64_t>(INT64_MAX)) return static_cast<std::int64_t>(u);
      return u;
    }
    case Json::value_t::number_float: {
      const double d = value.get<double>();
      // A finite whole real below 9e18 in magnitude becomes an integer, so 2.0 equals 2. The bound
      // keeps the cast within the 64-bit range; 2.5, NaN and infinities stay reals.
      if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.0e18) return static_cast<std::int64_t>(d);
      return d;
    }
    case Json::value_t::string: return value.get<std::string>();
    case Json::value_t::boolean: return value.get<bool>();
    case Json::value_t::number_integer: return value.get<std::int64_t>();
    // Null and any other remaining type all map to null, so they compare equal to each other.
    default: return nullptr;
  }
}
}  // namespace

// Commands of different types are never equal, even with equal props.
bool BaseCommand::operator==(const BaseCommand& other) const {
  if (this == &other) return true;
  return type() == other.type() && canonical(props()) == canonical(other.props());
}

std::size_t BaseCommand::hash() const {
  // Hashing the canonical props keeps props of {"x":1} and {"x":1.0} on the same hash. The type is
  // multiplied by a constant and XORed in, so that different types spread apart.
  const std::size_t h = std::hash<nlohmann::json>{}(canonical(props()));
  return h ^ (static_cast<std::size_t>(type()) * 0x9E3779B97F4A7C15ull);
}

// The JSON must be an object with a text "type". An unknown name, or voiceScrollEvent, throws
// "unsupported CommandType". Each class's own fromJson checks its members.
CommandPtr BaseCommand::fromJson(const Json& json) {
  requireObject(json);
  const QString typeText = textMember(json, "type");
  const std::optional<CommandTypes> type = enumTryFromName<CommandTypes>(typeText);
  if (!type) throw CommandDecodeError("unsupported CommandType");
  switch (*type) {
    case CommandTypes::keyboardInput: return std::make_shared<KeyboardInputCommand>(KeyboardInputCommand::fromJson(json));
    case CommandTypes::gestureInput: return std::make_shared<GestureInputCommand>(GestureInputCommand::fromJson(json));
    case CommandTypes::mediaInput: return std::make_shared<MediaInputCommand>(MediaInputCommand::fromJson(json));
    case CommandTypes::panelInput: return std::make_shared<PanelInputCommand>(PanelInputCommand::fromJson(json));
    case CommandTypes::clientRequestSetup:
      return std::make_shared<ClientRequestSetupCommand>(ClientRequestSetupCommand::fromJson(json));
    case CommandTypes::serverResponseDimension:
      return std::make_shared<ServerResponseDimensionCommand>(ServerResponseDimensionCommand::fromJson(json));
    case CommandTypes::clientRequestChangeScript:
      return std::make_shared<ClientRequestChangeScriptCommand>(ClientRequestChangeScriptCommand::fromJson(json));
    case CommandTypes::serverResponseChangeScript:
      return std::make_shared<ServerResponseChangeScriptCommand>(ServerResponseChangeScriptCommand::fromJson(json));
    case CommandTypes::clientEvent: return std::make_shared<ClientEventCommand>(ClientEventCommand::fromJson(json));
    case CommandTypes::serverEvent: return std::make_shared<ServerEventCommand>(ServerEventCommand::fromJson(json));
    case CommandTypes::voiceScrollEvent: break;
  }
  throw CommandDecodeError("unsupported CommandType");
}

void BaseCommand::requireObject(const Json& json) {
  if (!json.is_object()) throw CommandDecodeError("A command must be a JSON object");
}

// A member that is present but null is returned as it is; the typed readers below then reject it.
const Json& BaseCommand::member(const Json& json, const char* key) {
  requireObject(json);
  const auto it = json.find(key);
  if (it == json.end()) throw CommandDecodeError(std::string("Missing member: ") + key);
  return *it;
}

namespace {
[[noreturn]] void wrongType(const char* key, const char* expected) {
  throw CommandDecodeError(std::string("Member ") + key + " must be " + expected);
}
}  // namespace

QString BaseCommand::textMember(const Json& json, const char* key) {
  const Json& v = member(json, key);
  if (!v.is_string()) wrongType(key, "a text");
  return fromStd(v.get<std::string>());
}

// Accepts a signed integer, or an unsigned one no larger than INT64_MAX. A real such as 3.0 is
// rejected, although canonical treats it as equal to 3.
qint64 BaseCommand::integerMember(const Json& json, const char* key) {
  const Json& v = member(json, key);
  if (v.is_number_unsigned()) {
    const auto u = v.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(INT64_MAX)) wrongType(key, "a 64-bit integer");
    return static_cast<qint64>(u);
  }
  if (!v.is_number_integer()) wrongType(key, "an integer");
  return v.get<std::int64_t>();
}

bool BaseCommand::boolMember(const Json& json, const char* key) {
  const Json& v = member(json, key);
  if (!v.is_boolean()) wrongType(key, "a boolean");
  return v.get<bool>();
}

// Accepts only a number stored as a real, so an integer 3 is rejected here.
double BaseCommand::realMember(const Json& json, const char* key) {
  const Json& v = member(json, key);
  if (!v.is_number_float()) wrongType(key, "a floating-point number");
  return v.get<double>();
}

Json BaseCommand::objectMember(const Json& json, const char* key) {
  const Json& v = member(json, key);
  if (!v.is_object()) wrongType(key, "an object");
  return v;
}

// Two null keys are equal, and a null key never equals a non-null one. Otherwise the commands are
// compared by value.
bool CommandKey::operator==(const CommandKey& other) const {
  if (!command || !other.command) return command == other.command;
  return *command == *other.command;
}

// A null key hashes to the seed alone. Equal commands give equal hashes, which keeps this
// consistent with CommandKey's equality.
std::size_t qHash(const CommandKey& key, std::size_t seed) { return (key.command ? key.command->hash() : 0) ^ seed; }
std::size_t qHash(const BaseCommand& command, std::size_t seed) { return command.hash() ^ seed; }
