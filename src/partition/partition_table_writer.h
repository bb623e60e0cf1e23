#pragma once
#include <QList>
#include <QString>
#include <optional>

#include "partition/rewrite_result.h"
#include "partition/table_change.h"
#include "partition/table_plan.h"

struct drive_item_s;
struct partition_item_s;

// What a rewrite of `drive` from `finds` would do, read without writing: each find with whether it
// goes into the table; whether sector 0 holds a valid table now and what the new table changes in
// it, slot by slot; and the refusal a rewrite would meet whatever the user answers (a GPT, a
// volume's boot sector at sector 0, nothing to write, the table already as it would be written).
// `error` is set when the drive or its sector 0 cannot be read.
struct table_preview_s {
  QList<planned_find_s> plan;
  bool table_valid = false;
  QList<entry_change_s> changes;
  std::optional<rewrite_result_s> refusal;
  QString error;
};
table_preview_s preview_partition_table(const drive_item_s& drive, const QList<partition_item_s>& finds);

// Rewrites sector 0 of `drive` from the finds the plan keeps (see plan_partition_table and
// proposed_entries). Refuses, without writing, when no find can be written, the drive's sectors are
// not 512 bytes, it holds a GPT, sector 0 is the boot sector of a volume that starts there, a part
// of it is in use, or its current table is valid and the new one would change it (unless
// `replace_valid`; a valid table that would not change is never written). Saves the old sector 0
// first, to `backup_path` when given (never over an existing file) or to a new file in the
// settings folder, and reads the backup back; writes, reads the sector back past the page cache,
// and asks the kernel to re-read the table. The new sector carries our boot code.
rewrite_result_s write_partition_table(const drive_item_s& drive, const QList<partition_item_s>& finds,
                                       const QString& backup_path = {}, bool replace_valid = false);
