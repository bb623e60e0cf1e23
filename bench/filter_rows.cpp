// Times the scan filter over 100 000 found files as the scan page runs it: once per keystroke of
// a search text (with the other filters set or not). Prints milliseconds per keystroke; not a
// test, nothing passes or fails.
//   bench_filter_rows [FILES]
#include <QElapsedTimer>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <random>

#include "results/scan_filter.h"

namespace {

QList<scan_row_s> make_rows(int files) {
  const QStringList stems = {"IMG_", "holiday photo ", "Scan ", "Rechnung ", "写真 ", "Dokument ", "track ", "backup-"};
  const QStringList extensions = {"jpg", "JPG", "png", "docx", "pdf", "mp3", "mkv", "zip", "txt", "dat"};
  std::mt19937 random(20);
  QList<scan_row_s> rows;
  rows.reserve(files + files / 50);
  for (int d = 0; d < files / 50; ++d) {  // folders of 50 files, two levels deep
    scan_row_s folder;
    folder.id = uint64_t(1000000 + d);
    folder.name = QString("folder %1").arg(d);
    folder.directory = true;
    folder.folder_ids = {uint64_t(1000000 + d / 10 * 10)};
    rows << folder;
  }
  for (int i = 0; i < files; ++i) {
    scan_row_s row;
    row.id = uint64_t(i + 2);
    row.name = QString("%1%2.%3").arg(stems[i % stems.size()]).arg(random() % 100000).arg(extensions[random() % extensions.size()]);
    row.type = extension_of(row.name);
    row.size = random() % 50000000;
    row.modified = 1500000000 + int64_t(random() % 250000000);
    row.condition = static_cast<scan_condition_e>(random() % 4);
    const uint64_t folder = 1000000 + uint64_t(i / 50);
    row.folder_ids = {1000000 + (folder - 1000000) / 10 * 10, folder};
    row.path = QString("/folder %1/%2").arg(i / 50).arg(row.name);
    rows << row;
  }
  return rows;
}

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
  std::printf("%-44s %7.2f ms mean, %7.2f ms worst per keystroke (%lld found)\n", what, total / double(text.size()),
              worst, static_cast<long long>(found));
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
