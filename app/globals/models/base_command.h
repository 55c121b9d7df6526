#pragma once
// The abstract prompter command: an immutable value with a JSON form, value equality and a hash,
// so that commands can key the input registry and travel between paired devices.
#include <QString>
#include <functional>
#include <memory>
#include <stdexcept>
#include "app_export.h"
#include "core/json_util.h"
#include "globals/models/prompter_enums.h"

class BaseCommand;
using CommandPtr = std::shared_ptr<const BaseCommand>;

// A command that could not be read; nothing partial is ever built.
class APP_EXPORT CommandDecodeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class APP_EXPORT BaseCommand {
 public:
  virtual ~BaseCommand() = default;

  virtual CommandTypes type() const = 0;
  QString typeName() const { return enumName(type()); }
  // "type" first, then the class's fields in their fixed order.
  virtual Json toJson() const = 0;
  // The compact JSON text carried by the remote layer.
  QString toJsonText() const { return dumpJson(toJson()); }
  // The field values equality and hashing use, in order.
  virtual Json props() const = 0;

  bool operator==(const BaseCommand& other) const;
  std::size_t hash() const;

  // Decodes by "type" (ignoring case); voice-scroll events and unknown types are refused.
  static CommandPtr fromJson(const Json& json);

 protected:
  // Helpers for the classes' own decoders: a member that is missing or of the wrong kind throws.
  static const Json& member(const Json& json, const char* key);
  static QString textMember(const Json& json, const char* key);
  static qint64 integerMember(const Json& json, const char* key);
  static bool boolMember(const Json& json, const char* key);
  static double realMember(const Json& json, const char* key);
  static Json objectMember(const Json& json, const char* key);
  static void requireObject(const Json& json);
};

// A command held by pointer but compared and hashed by value (QHash and std::unordered_map keys).
struct APP_EXPORT CommandKey {
  CommandPtr command;
  bool operator==(const CommandKey& other) const;
};

APP_EXPORT std::size_t qHash(const CommandKey& key, std::size_t seed = 0);
APP_EXPORT std::size_t qHash(const BaseCommand& command, std::size_t seed = 0);

template <>
struct std::hash<CommandKey> {
  std::size_t operator()(const CommandKey& key) const { return key.command ? key.command->hash() : 0; }
};

// Functors for standard containers keyed by a command type directly.
struct CommandHash {
  std::size_t operator()(const BaseCommand& c) const { return c.hash(); }
};
