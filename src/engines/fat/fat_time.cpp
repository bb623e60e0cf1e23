#include "engines/fat/fat_time.h"

#include <array>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>

namespace {

int days_in_month(int year, int month) {
  static constexpr int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : days[month - 1];
}

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
int64_t days_from_civil(int year, int month, int day) {
  year -= month <= 2;
  const int era = year / 400;  // FAT years are positive
  const int year_of_era = year - era * 400;
  const int day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return int64_t{era} * 146097 + day_of_era - 719468;
}

// The fields read as local time with the daylight-saving flag 0; -1 when mktime cannot.
int64_t local_seconds(int year, int month, int day, int hour, int minute, int second) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  tm.tm_isdst = 0;
  return static_cast<int64_t>(std::mktime(&tm));
}

// mktime looks the zone up again on every call (a stat of /etc/localtime each time), which was a
// quarter of a FAT scan. The zone's offset from the plain calendar count is kept per date instead:
// a date whose first and last second have the same offset uses it for every time of the day; a
// date where it changes (a zone's switch, a failed conversion) asks mktime for every time. The
// cache belongs to one thread and is dropped when TZ changes, as mktime would see the new zone.
class zone_cache_c {
 public:
  int64_t seconds(int year, int month, int day, int hour, int minute, int second, uint16_t date) {
    check_zone();
    slot_s& slot = slots_[date % slots_.size()];
    if (!slot.used || slot.date != date) {
      const int64_t midnight = days_from_civil(year, month, day) * 86400;
      const int64_t first = local_seconds(year, month, day, 0, 0, 0);
      const int64_t last = local_seconds(year, month, day, 23, 59, 58);
      slot.used = true;
      slot.date = date;
      slot.steady = first != -1 && last != -1 && first - midnight == last - (midnight + 86398);
      slot.offset = first - midnight;
    }
    if (!slot.steady) return local_seconds(year, month, day, hour, minute, second);
    return days_from_civil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second + slot.offset;
  }

 private:
  struct slot_s {
    uint16_t date = 0;
    bool used = false, steady = false;
    int64_t offset = 0;
  };

  void check_zone() {
    const char* tz = std::getenv("TZ");
    const bool has_tz = tz != nullptr;
    if (has_tz == has_tz_ && (!has_tz || tz_ == tz)) return;
    has_tz_ = has_tz;
    tz_ = has_tz ? tz : "";
    slots_.fill({});
  }

  bool has_tz_ = false;
  std::string tz_;
  std::array<slot_s, 2048> slots_{};
};

}  // namespace

int64_t fat_time_to_seconds(uint16_t date, uint16_t time) {
  const int year = 1980 + date / 512, month = date / 32 % 16, day = date % 32;
  const int hour = time / 2048, minute = time / 32 % 64, second = time % 32 * 2;
  // Unset (zero) and damaged fields would otherwise be rolled over into some other date.
  if (month < 1 || month > 12 || day < 1 || day > days_in_month(year, month) || hour > 23 || minute > 59 ||
      second > 59)
    return 0;
  thread_local const std::unique_ptr<zone_cache_c> cache = std::make_unique<zone_cache_c>();
  const int64_t seconds = cache->seconds(year, month, day, hour, minute, second, date);
  return seconds == -1 ? 0 : seconds;
}
