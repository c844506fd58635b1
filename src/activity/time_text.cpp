#include "activity/time_text.h"

#include <chrono>

#include <fmt/format.h>

namespace tavelin::activity {

namespace {

constexpr std::int64_t floor_div(std::int64_t value, std::int64_t divisor) {
  const std::int64_t quotient = value / divisor;
  return (value % divisor < 0) ? quotient - 1 : quotient;
}

constexpr char kEpochText[] = "1970-01-01T00:00:00.000Z";

}  // namespace

std::string format_utc_rfc3339_millis(std::int64_t unix_ms) {
  using namespace std::chrono;
  const std::int64_t seconds = floor_div(unix_ms, 1000);
  const std::int64_t millis = (unix_ms % 1000 + 1000) % 1000;  // no overflow near the i64 ends
  const std::int64_t day_number = floor_div(seconds, 86400);
  const std::int64_t second_of_day = seconds - day_number * 86400;

  // Days of 0000-01-01 and 10000-01-01 from the epoch: outside them the year
  // has no four-digit form.
  constexpr std::int64_t kFirstDay = -719528;
  constexpr std::int64_t kEndDay = 2932897;
  if (day_number < kFirstDay || day_number >= kEndDay) return kEpochText;

  const year_month_day date{sys_days{days{day_number}}};
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}Z", static_cast<int>(date.year()),
                     static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                     second_of_day / 3600, second_of_day / 60 % 60, second_of_day % 60, millis);
}

}  // namespace tavelin::activity
