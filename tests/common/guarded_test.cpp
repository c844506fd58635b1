#include "common/guarded.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace tavelin {
namespace {

TEST(Guarded, HolderThatThrowsPoisonsButValueStaysUsable) {
  Guarded<int> value(1);
  EXPECT_FALSE(value.lock().poisoned());
  try {
    auto held = value.lock();
    *held = 2;
    throw std::runtime_error("inside");
  } catch (const std::runtime_error&) {
  }
  auto held = value.lock();
  EXPECT_TRUE(held.poisoned());
  EXPECT_EQ(*held, 2);
}

TEST(Guarded, TryLockFailsWhileHeld) {
  Guarded<int> value(0);
  auto held = value.lock();
  EXPECT_FALSE(value.try_lock().has_value());
}

}  // namespace
}  // namespace tavelin
