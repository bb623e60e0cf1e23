#pragma once
#include <QList>
#include <QString>
#include <optional>

#include "partition/mbr_sector.h"

struct partition_item_s;

// What a rewrite does to one slot of the table.
struct entry_change_s {
  int number = 0;                     // 1-4
  std::optional<mbr_entry_s> before;  // empty: the slot is free now
  std::optional<mbr_entry_s> after;   // empty: the slot is emptied
};

// The entries of the table to write from the finds the plan keeps. Without a valid current table
// (`current` empty) they are entries_for_finds. With one, a find that starts where a current entry
// starts takes that entry's slot, boot indicator and, when it names the same file system, type;
// the other finds take the free slots in order, not active.
QList<mbr_entry_s> proposed_entries(const sector_bytes_t& old_sector, const QList<mbr_entry_s>& current,
                                    const QList<partition_item_s>& written);

// The slots whose whole entry (start, size, type, boot indicator) differs, in slot order.
QList<entry_change_s> table_changes(const QList<mbr_entry_s>& current, const QList<mbr_entry_s>& proposed);

// One line per change in the language table's words, e.g. "Entry 1: type 0x0C, sectors 2048-131071
// becomes type 0x0C, sectors 2048-82047".
QString describe_changes(const QList<entry_change_s>& changes);
