// The input and prompter commands: a command is refused, or read into one that writes back to the
// same JSON, reads back equal (with the same hash) and labels its key.
#include "fuzz_support.h"
#include "globals/models/input_commands.h"
#include "globals/models/remote_commands.h"

namespace {
template <typename Decode>
void roundTrip(const Json& json, Decode decode) {
  CommandPtr command;
  try {
    command = decode(json);
  } catch (const CommandDecodeError&) {
    return;
  }
  const Json written = command->toJson();
  CommandPtr again;
  try {
    again = decode(written);
  } catch (const CommandDecodeError& e) {
    std::fprintf(stderr, "%s\n", e.what());
    FUZZ_CHECK(!"a command that reads writes back to one that reads");
  }
  FUZZ_CHECK(*again == *command);
  FUZZ_CHECK(again->hash() == command->hash());
  FUZZ_CHECK(again->toJson() == written);
  FUZZ_CHECK(CommandKey{again} == CommandKey{command});
  if (const auto* key = dynamic_cast<const KeyboardInputCommand*>(command.get())) (void)key->getKeyLabel();
}
}  // namespace

int fuzzOne(const uint8_t* data, size_t size) {
  const std::optional<Json> json = FuzzSupport::json(data, size);
  if (!json) return 0;
  roundTrip(*json, [](const Json& j) { return BaseCommand::fromJson(j); });
  roundTrip(*json, [](const Json& j) -> CommandPtr {
    return std::make_shared<VoiceScrollEventCommand>(VoiceScrollEventCommand::fromJson(j));
  });
  return 0;
}

KESTRIVANE_FUZZ_MAIN()
