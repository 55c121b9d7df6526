#include <gtest/gtest.h>
#include "core/utils/wake_lock.h"

// With or without a session bus the requests are remembered and never block or fail.
TEST(WakeLock, EnableAndDisableAreIdempotent) {
  WakeLock lock;
  EXPECT_FALSE(lock.isEnabled());
  lock.enable();
  lock.enable();
  EXPECT_TRUE(lock.isEnabled());
  lock.disable();
  lock.disable();
  EXPECT_FALSE(lock.isEnabled());
  lock.enable();  // released by the destructor
}
