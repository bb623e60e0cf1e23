#pragma once
#include <QMetaType>
#include <QString>
#include <cstdint>

#include "engines/scan_condition.h"

struct scan_row_s;
class scan_table_c;

// One row of the file list: a found file as the list shows it, and whether it is ticked.
struct recovery_item_s {
  QString name;
  uint64_t size = 0;
  int64_t date1 = 0, date2 = 0;  // modified, created; seconds since 1970, 0 = unknown
  uint64_t location = 0;         // the engine's item id
  uint32_t flags = 0;
  bool checked = false;
  int source = -1;  // position of the file's row in the scan's snapshot
  scan_condition_e condition = scan_condition_e::unknown;
  uint64_t damaged = 0;  // bytes the last write of it found unreadable (written as zeros)
  QString folder;        // the folder path it was found in, "/" for the root, "?" when unknown
  QString short_name;    // the 8.3 name beside a long name, where there is one

  static recovery_item_s from_row(const scan_row_s& row, int source);
  // The item of the table's row at `source`, found in `folder` (scan_table_c::folder_path).
  static recovery_item_s from_table(const scan_table_c& table, int source, const QString& folder);
};
Q_DECLARE_METATYPE(recovery_item_s)
