#include "client/utils/time_utils.h"

#include <ctime>

namespace game {

namespace {
constexpr int64_t kMillisecondThreshold = 10000000001LL;
}

int32_t TimeUtils::TimeNowSec() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  return static_cast<int32_t>(std::chrono::duration_cast<std::chrono::seconds>(now).count());
}

// Both 1970-01-01 and the result are moments on the same clock, so "local 1970 plus ts"
// and "UTC 1970 plus ts" name the same instant; local time only matters when formatting.
TimeUtils::DateTime TimeUtils::TimeStampToDateTime(int64_t ts) {
  if (ts < kMillisecondThreshold) { return DateTime{} + std::chrono::seconds(ts); }
  return DateTime{} + std::chrono::milliseconds(ts);
}

int32_t TimeUtils::DateTimeToTimeStamp(DateTime date_time) {
  return static_cast<int32_t>(
      std::chrono::duration_cast<std::chrono::seconds>(date_time.time_since_epoch()).count());
}

std::string TimeUtils::SecondsToHourSecond(int64_t seconds) {
  if (seconds >= 3600) { return std::to_string(seconds / 3600) + "h"; }
  if (seconds < 60) { return std::to_string(seconds) + "s"; }
  return std::to_string(seconds / 60) + "m";
}

std::string TimeUtils::SecondsToHourSecond_old(int64_t seconds) {
  const int64_t minutes = seconds / 60;
  const int64_t rest = seconds % 60;
  std::string out = (seconds < 600 ? "0" : "") + std::to_string(minutes) + ":";
  if (rest < 10) { out += "0"; }
  out += std::to_string(rest);
  return out;
}

std::string TimeUtils::TimeFormat(int64_t ts) {
  const std::time_t t = std::chrono::system_clock::to_time_t(TimeStampToDateTime(ts));  // whole seconds
  std::tm local{};
  localtime_r(&t, &local);
  char buffer[16];
  std::strftime(buffer, sizeof(buffer), "%H:%M:%S", &local);
  return buffer;
}

}  // namespace game
