#include "cli/cli_time_text.h"

#include <QDateTime>
#include <optional>

namespace {

QString slow_time_text(int64_t seconds) {
  return QDateTime::fromSecsSinceEpoch(seconds).toString("yyyy-MM-dd HH:mm:ss");
}

}  // namespace

// Local time as "yyyy-MM-dd HH:mm:ss", the same text QDateTime gives. A long listing holds many
// times of few days, so the local offset is looked up once per day (UTC), and the day's text is
// worked out by hand; a day whose offset changes (summer time) goes through QDateTime.
QString cli_time_text(int64_t seconds) {
  if (seconds == 0) return {};
  constexpr int64_t day = 86400;
  struct day_offset_s {
    int64_t day = INT64_MIN;
    std::optional<int> offset;  // none: the offset changes during the day
  };
  thread_local day_offset_s cached;
  const int64_t today = seconds >= 0 ? seconds / day : -((-seconds + day - 1) / day);
  if (cached.day != today) {
    const int start = QDateTime::fromSecsSinceEpoch(today * day).offsetFromUtc();
    const int finish = QDateTime::fromSecsSinceEpoch(today * day + day - 1).offsetFromUtc();
    cached = {today, start == finish ? std::optional<int>(start) : std::nullopt};
  }
  if (!cached.offset) return slow_time_text(seconds);
  const int64_t local = seconds + *cached.offset;
  const int64_t days = local >= 0 ? local / day : -((-local + day - 1) / day);
  const int64_t of_day = local - days * day;
  // Days since 1970-01-01 to a civil date (proleptic Gregorian).
  const int64_t z = days + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const int64_t m = mp < 10 ? mp + 3 : mp - 9;
  const int64_t y = yoe + era * 400 + (m <= 2);
  if (y < 1 || y > 9999) return slow_time_text(seconds);  // QDateTime's own way with such years
  char text[20];
  const auto two = [&text](int at, int64_t v) {
    text[at] = static_cast<char>('0' + v / 10);
    text[at + 1] = static_cast<char>('0' + v % 10);
  };
  two(0, y / 100);
  two(2, y % 100);
  text[4] = text[7] = '-';
  two(5, m);
  two(8, d);
  text[10] = ' ';
  two(11, of_day / 3600);
  text[13] = text[16] = ':';
  two(14, of_day / 60 % 60);
  two(17, of_day % 60);
  return QString::fromLatin1(text, 19);
}
