#pragma once
#include <QMetaType>
#include <QString>
#include <cstdint>

struct scan_row_s;

// One row of the file list: a found file as the list shows it, and whether it is ticked.
struct recovery_item_s {
  QString name;
  uint64_t size = 0;
  int64_t date1 = 0, date2 = 0;  // modified, created; seconds since 1970, 0 = unknown
  uint64_t location = 0;         // the engine's item id
  uint32_t flags = 0;
  bool checked = false;
  int source = -1;  // position of the file's row in the scan's snapshot

  static recovery_item_s from_row(const scan_row_s& row, int source);
};
Q_DECLARE_METATYPE(recovery_item_s)
