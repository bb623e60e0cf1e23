#pragma once
#include <QList>
#include <QString>

#include "partition/rewrite_result.h"

struct drive_item_s;
struct partition_item_s;

// Rewrites sector 0 of `drive` from `finds` (see build_mbr_sector). Refuses, without writing, when
// there is no find, a find does not fit the table, the drive's sectors are not 512 bytes, it holds
// a GPT, or a part of it is in use. Saves the old sector 0 first, to `backup_path` when given
// (never over an existing file) or to a file named after the drive and the time in the settings
// folder; writes, reads the sector back past the page cache, and asks the kernel to re-read the
// table.
rewrite_result_s write_partition_table(const drive_item_s& drive, const QList<partition_item_s>& finds,
                                       const QString& backup_path = {});

// The backup file name used when none is given: "mbr-backup-<drive>-<yyyyMMdd-HHmmss>.bin".
QString default_backup_name(const QString& drive_path);
