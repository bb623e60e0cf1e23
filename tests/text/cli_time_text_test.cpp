#include "cli/cli_time_text.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <cstdlib>
#include <ctime>

namespace {

// The fast text against QDateTime's in zones with summer time, half-hour offsets and a half-hour
// summer shift, across the days the clocks change, before 1970 and at the ends of the years
// written with four digits.
TEST(CliTimeText, SameAsQDateTime) {
  const char* const saved = std::getenv("TZ");
  const std::string before = saved ? saved : "";
  const char* zones[] = {"UTC", "Europe/Berlin", "America/St_Johns", "Australia/Lord_Howe", "Asia/Kolkata"};
  // The 2021 changes in these zones, the first days before and after 1970, 1900, years 1 and 9999.
  const int64_t days[] = {18714, 18931, 18700, 18938, 18721, 18903, 0, -1, -25567, -719162, 2932896};
  int zone_number = 0;
  for (const char* zone : zones) {
    setenv("TZ", zone, 1);
    tzset();
    // The offset is kept per day: start each zone on a day no other zone uses.
    cli_time_text(int64_t{86400} * (100000 + ++zone_number));
    for (const int64_t day : days)
      for (int64_t second = -3600; second < 86400 + 3600; second += 599) {
        const int64_t at = day * 86400 + second;
        if (at == 0) continue;
        EXPECT_EQ(cli_time_text(at), QDateTime::fromSecsSinceEpoch(at).toString("yyyy-MM-dd HH:mm:ss"))
            << zone << " " << at;
      }
  }
  EXPECT_EQ(cli_time_text(0), QString());
  if (saved)
    setenv("TZ", before.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}

}  // namespace
