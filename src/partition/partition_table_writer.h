#pragma once
#include <QList>
#include <QString>

#include "partition/rewrite_result.h"
#include "partition/table_plan.h"

struct drive_item_s;
struct partition_item_s;

// What a rewrite of `drive` from `finds` would do, read without writing: each find with whether it
// goes into the table, and the entries of a valid current table that it would drop. `error` is
// set when the drive or its sector 0 cannot be read.
struct table_preview_s {
  QList<planned_find_s> plan;
  QList<mbr_entry_s> dropped;
  QString error;
};
table_preview_s preview_partition_table(const drive_item_s& drive, const QList<partition_item_s>& finds);

// Rewrites sector 0 of `drive` from the finds the plan keeps (see plan_partition_table and
// build_mbr_sector). Refuses, without writing, when no find can be written, the drive's sectors are
// not 512 bytes, it holds a GPT, a part of it is in use, or its current table is valid and names
// partitions the new table would drop (unless `replace_valid`). Saves the old sector 0 first, to
// `backup_path` when given (never over an existing file) or to a file named after the drive and
// the time in the settings folder, and reads the backup back; writes, reads the sector back past
// the page cache, and asks the kernel to re-read the table.
rewrite_result_s write_partition_table(const drive_item_s& drive, const QList<partition_item_s>& finds,
                                       const QString& backup_path = {}, bool replace_valid = false);

// "entry 2: type 0x83, sectors 2048-4095" for each entry, one per line.
QString describe_entries(const QList<mbr_entry_s>& entries);

// The backup file name used when none is given: "mbr-backup-<drive>-<yyyyMMdd-HHmmss>.bin".
QString default_backup_name(const QString& drive_path);
