// The envelope of every frame a peer sends: refused with std::invalid_argument, or read into an
// action and an object payload that write back to a frame reading the same.
#include "fuzz_support.h"
#include "services/remote_manager/remote_message.h"

int fuzzOne(const uint8_t* data, size_t size) {
  const QString frame = QString::fromUtf8(FuzzSupport::bytes(data, size));
  RemoteMessage message;
  try {
    message = RemoteMessage::fromJson(frame);
  } catch (const std::invalid_argument&) {
    return 0;
  }
  FUZZ_CHECK(message.payload.is_object());
  const QString written = message.toJson();
  RemoteMessage again;
  try {
    again = RemoteMessage::fromJson(written);
  } catch (const std::invalid_argument& e) {
    std::fprintf(stderr, "%s\n", e.what());
    FUZZ_CHECK(!"an envelope that reads writes back to one that reads");
  }
  FUZZ_CHECK(again.action == message.action);
  FUZZ_CHECK(again.payload == message.payload);
  FUZZ_CHECK(again.toJson() == written);
  return 0;
}

KESTRIVANE_FUZZ_MAIN()
