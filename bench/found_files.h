#pragma once
// Made-up results of a big scan for the benchmarks: FILES found files in folders of 50, two
// levels deep, with names, extensions, sizes, dates and conditions spread as on a used disk.
#include <QList>
#include <QStringList>
#include <random>

#include "engines/scan_row.h"

inline QList<scan_row_s> make_rows(int files) {
  const QStringList stems = {"IMG_",  "holiday photo ", "Scan ",  "Rechnung ",
                             "写真 ", "Dokument ",      "track ", "backup-"};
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
    row.name = QString("%1%2.%3")
                   .arg(stems[i % stems.size()])
                   .arg(random() % 100000)
                   .arg(extensions[random() % extensions.size()]);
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
