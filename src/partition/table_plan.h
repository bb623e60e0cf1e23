#pragma once
#include <QByteArray>
#include <QList>
#include <cstdint>

#include "partition/mbr_sector.h"
#include "partition/partition_item.h"

// Why a find does not go into the rewritten table.
enum class skip_reason_e {
  none,       // written
  too_large,  // its start or size does not fit the table's 32-bit fields
  past_end,   // it runs past the end of the disk
  overlaps,   // it shares sectors with another find
  no_room,    // four finds already fill the table
};

struct planned_find_s {
  partition_item_s find;
  skip_reason_e skip = skip_reason_e::none;
};

// The finds in search order, each with whether it goes into the table: a find that does not fit
// the table, runs past the end of the disk or overlaps another find is left out, and so is every
// usable find after the first four. Writing only what is sound never makes the disk worse.
QList<planned_find_s> plan_partition_table(const QList<partition_item_s>& finds, uint64_t disk_sectors);

// The finds the plan writes, in order.
QList<partition_item_s> planned_finds(const QList<planned_find_s>& plan);

// The entries of the current table whose partition the new table would lose: no written find
// starts where it starts.
QList<mbr_entry_s> dropped_entries(const QList<mbr_entry_s>& current, const QList<partition_item_s>& written);

// The language key of a skip reason, shown beside a find that is not written.
QByteArray skip_reason_key(skip_reason_e reason);
