#include "core/clock.h"

#include <chrono>

// Returns a callable that reads steady_clock afresh on each call, in milliseconds.
Clock steadyClock() {
  return [] {
    using namespace std::chrono;
    return static_cast<qint64>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
  };
}
