// One fix with a time limit: the stream runs unfiltered until its first fix and is stopped after
// it, or after the limit without one.

#include <gtest/gtest.h>

#include "platform/location/fake_position_source.h"
#include "platform/location/position_source.h"
#include "support/wait_until.h"

namespace {

TEST(PositionSourceOneFix, TheFirstFixEndsTheStreamAndNoneComesAfterTheLimit) {
  FakePositionSource source;
  std::optional<std::optional<PositionFix>> answered;
  auto wait = [&]() -> QCoro::Task<void> {
    answered = co_await source.currentPosition(std::chrono::seconds(10));
  };
  auto task = wait();
  ASSERT_TRUE(source.streaming());
  EXPECT_EQ(source.distanceFilter(), 0);
  PositionFix fix;
  fix.latitude = 50.1;
  fix.longitude = 14.4;
  source.send(fix);
  ASSERT_TRUE(testing_support::waitFor([&] { return answered.has_value(); }));
  ASSERT_TRUE(answered->has_value());
  EXPECT_DOUBLE_EQ((*answered)->latitude, 50.1);
  EXPECT_FALSE(source.streaming());

  answered.reset();
  auto late = [&]() -> QCoro::Task<void> {
    answered = co_await source.currentPosition(std::chrono::milliseconds(30));
  };
  auto second = late();
  ASSERT_TRUE(testing_support::waitFor([&] { return answered.has_value(); }));
  EXPECT_FALSE(answered->has_value());
  EXPECT_FALSE(source.streaming());
}

}  // namespace
