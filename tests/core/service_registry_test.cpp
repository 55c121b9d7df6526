/*
 * Checks that ServiceRegistry owns what it is given, keeps only the first instance per type and
 * deletes it on remove.
 */
#include <gtest/gtest.h>
#include "core/service_registry.h"

namespace {
struct Counter {
  // Counts instances alive, so the test can see which were deleted.
  static inline int alive = 0;
  Counter() { ++alive; }
  ~Counter() { --alive; }
};
}  // namespace

TEST(ServiceRegistry, PutKeepsTheFirstInstanceAndRemoveDeletesIt) {
  ServiceRegistry registry;
  Counter* first = registry.put(std::make_unique<Counter>());
  // The second put returns the first pointer, and alive staying 1 shows the new one was deleted.
  EXPECT_EQ(registry.put(std::make_unique<Counter>()), first);
  EXPECT_EQ(Counter::alive, 1);
  EXPECT_TRUE(registry.isRegistered<Counter>());
  EXPECT_EQ(registry.find<Counter>(), first);
  registry.remove<Counter>();
  EXPECT_EQ(Counter::alive, 0);
  EXPECT_FALSE(registry.isRegistered<Counter>());
  EXPECT_THROW(registry.find<Counter>(), std::runtime_error);
  EXPECT_EQ(registry.tryFind<Counter>(), nullptr);
}
