// Times the scan filter over 100 000 found files as the scan page runs it: once per keystroke of
// a search text (with the other filters set or not). Prints milliseconds per keystroke; not a
// test, nothing passes or fails.
//   bench_filter_rows [FILES]
#include <QElapsedTimer>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <random>

#include "found_files.h"
#include "results/scan_filter.h"

namespace {

// Milliseconds per keystroke, the worst and the mean, typing `text` one character at a time.
void time_typing(const QList<scan_row_s>& rows, const char* what, const QString& text, scan_filter_s filter) {
  double worst = 0, total = 0;
  qsizetype found = 0;
  for (qsizetype n = 1; n <= text.size(); ++n) {
    filter.name = text.left(n);
    QElapsedTimer timer;
    timer.start();
    const filter_result_s result = scan_filter_c(filter).apply(rows);
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    worst = std::max(worst, ms);
    total += ms;
    found = result.files.size();
  }
  std::printf("%-44s %7.2f ms mean, %7.2f ms worst per keystroke (%lld found)\n", what,
              total / double(text.size()), worst, static_cast<long long>(found));
}

}  // namespace

int main(int argc, char* argv[]) {
  const int files = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100000;
  const QList<scan_row_s> rows = make_rows(files);
  std::printf("%d found files, %lld rows with their folders\n", files, static_cast<long long>(rows.size()));
  time_typing(rows, "name, plain text (anywhere in the name)", "holiday photo 12", {});
  time_typing(rows, "name with wildcards", "*photo*1?.jpg", {});
  time_typing(rows, "name, non-ASCII", "写真 1", {});
  scan_filter_s every;
  every.types = {type_group_e::pictures, type_group_e::documents};
  every.min_size = 10 * 1024;
  every.max_size = 40000000;
  every.since = 1600000000;
  every.until = 1700000000;
  every.conditions = {scan_condition_e::good, scan_condition_e::partly};
  time_typing(rows, "name and every other filter", "*photo*1?.jpg", every);
  return 0;
}
