// Unix-time conversions and short duration texts. Timestamps count from 1970-01-01 00:00:00;
// a timestamp below 10000000001 counts seconds, a larger one milliseconds.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace game {

class TimeUtils {
 public:
  // Millisecond resolution keeps far timestamps (seconds up to 10^10) inside the range.
  using DateTime = std::chrono::time_point<std::chrono::system_clock, std::chrono::milliseconds>;

  // Whole seconds since 1970-01-01 UTC, as a 32-bit integer.
  static int32_t TimeNowSec();
  // The moment the timestamp names (seconds or milliseconds, see above).
  static DateTime TimeStampToDateTime(int64_t ts);
  // Whole seconds since 1970-01-01 to the moment, as a 32-bit integer.
  static int32_t DateTimeToTimeStamp(DateTime date_time);
  // One unit: "1h" from 3600 s, "2m" from 150 s, "59s" from 59 s.
  static std::string SecondsToHourSecond(int64_t seconds);
  // mm:ss without wrapping minutes at 60: 65 -> "01:05", 3600 -> "60:00".
  static std::string SecondsToHourSecond_old(int64_t seconds);
  // The moment as local "HH:mm:ss".
  static std::string TimeFormat(int64_t ts);
};

}  // namespace game
