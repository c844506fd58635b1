#include "activity/time_text.h"

#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

namespace tavelin::activity {
namespace {

struct TimeCase {
  std::int64_t ms;
  const char* text;
};

TEST(TimeText, WritesUtcWithThreeFractionDigits) {
  const TimeCase cases[] = {
      {0, "1970-01-01T00:00:00.000Z"},
      {1'700'000'000'123, "2023-11-14T22:13:20.123Z"},
      {-1, "1969-12-31T23:59:59.999Z"},
      {-1'000, "1969-12-31T23:59:59.000Z"},
      {-1'001, "1969-12-31T23:59:58.999Z"},
      {951'782'400'000, "2000-02-29T00:00:00.000Z"},
      {253'402'300'799'999, "9999-12-31T23:59:59.999Z"},
      {-62'167'219'200'000, "0000-01-01T00:00:00.000Z"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_utc_rfc3339_millis(c.ms), c.text) << c.ms;
}

TEST(TimeText, UnrepresentableDatesGiveTheEpoch) {
  const std::int64_t cases[] = {
      253'402'300'800'000,  // year 10000
      -62'167'219'200'001,  // the year before 0000
      std::numeric_limits<std::int64_t>::max(),
      std::numeric_limits<std::int64_t>::min(),
  };
  for (std::int64_t ms : cases) EXPECT_EQ(format_utc_rfc3339_millis(ms), "1970-01-01T00:00:00.000Z") << ms;
}

}  // namespace
}  // namespace tavelin::activity
