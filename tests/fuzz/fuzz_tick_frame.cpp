// The host's scroll state as its controller receives it: refused, or read into a paused flag, a
// speed index of 0 to 18, a direction and a finite position that write back to a frame reading the same.
#include <cmath>
#include "fuzz_support.h"
#include "services/remote_manager/remote_message.h"

int fuzzOne(const uint8_t* data, size_t size) {
  const QString frame = QString::fromUtf8(FuzzSupport::bytes(data, size));
  const std::optional<RemoteTickValues> values = RemoteFrames::decodeTickValues(frame);
  if (!values) return 0;
  FUZZ_CHECK(RemoteFrames::isTickValues(frame));
  FUZZ_CHECK(values->speedIndex >= 0 && values->speedIndex <= RemoteFrames::maxSpeedIndex);
  FUZZ_CHECK(std::isfinite(values->pos));
  const QString written = RemoteFrames::encodeTickValues(*values);
  const std::optional<RemoteTickValues> again = RemoteFrames::decodeTickValues(written);
  if (!again) std::fprintf(stderr, "%s\n", written.toUtf8().constData());
  FUZZ_CHECK(again.has_value());
  FUZZ_CHECK(*again == *values);
  FUZZ_CHECK(RemoteFrames::encodeTickValues(*again) == written);
  return 0;
}

KESTRIVANE_FUZZ_MAIN()
