#include "engines/fat/fat_time.h"

#include <ctime>

namespace {

int days_in_month(int year, int month) {
  static constexpr int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : days[month - 1];
}

}  // namespace

int64_t fat_time_to_seconds(uint16_t date, uint16_t time) {
  const int year = 1980 + date / 512, month = date / 32 % 16, day = date % 32;
  const int hour = time / 2048, minute = time / 32 % 64, second = time % 32 * 2;
  // Unset (zero) and damaged fields would otherwise be rolled over into some other date.
  if (month < 1 || month > 12 || day < 1 || day > days_in_month(year, month) || hour > 23 || minute > 59 ||
      second > 59)
    return 0;
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  tm.tm_isdst = 0;
  const std::time_t seconds = std::mktime(&tm);
  return seconds == static_cast<std::time_t>(-1) ? 0 : static_cast<int64_t>(seconds);
}
