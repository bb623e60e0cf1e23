#include "engines/exfat/exfat_time.h"

#include <ctime>

#include "engines/fat/fat_time.h"

int64_t exfat_time_to_seconds(uint32_t stamp, uint8_t ten_ms, uint8_t utc_offset) {
  const auto date = static_cast<uint16_t>(stamp >> 16), time = static_cast<uint16_t>(stamp);
  // The FAT reading checks the fields and gives the local reading.
  const int64_t local = fat_time_to_seconds(date, time);
  if (local == 0) return 0;
  const int64_t extra = ten_ms < 200 ? ten_ms / 100 : 0;
  if (!(utc_offset & 0x80)) return local + extra;
  std::tm tm{};
  tm.tm_year = 80 + date / 512;
  tm.tm_mon = date / 32 % 16 - 1;
  tm.tm_mday = date % 32;
  tm.tm_hour = time / 2048;
  tm.tm_min = time / 32 % 64;
  tm.tm_sec = time % 32 * 2;
  const int quarters = (utc_offset & 0x40) ? int(utc_offset & 0x7F) - 128 : int(utc_offset & 0x7F);
  return static_cast<int64_t>(timegm(&tm)) + extra - int64_t{quarters} * 15 * 60;
}
