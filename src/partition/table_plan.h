#pragma once
#include <QByteArray>
#include <QList>
#include <cstdint>

#include "partition/partition_item.h"

// Why a find does not go into the rewritten table.
enum class skip_reason_e {
  none,       // written
  too_large,  // its start or size does not fit the table's 32-bit fields
  past_end,   // it runs past the end of the disk
  overlaps,   // it shares sectors with another find
  no_room,    // four finds already fill the table
  reserved,   // it lies where the partition table itself is kept
};

// What a table can hold: how many entries, whether starts and sizes must fit 32-bit fields, and
// the sectors partitions may use (inclusive; an MBR keeps sector 0, a GPT both ends of the disk).
struct table_limits_s {
  qsizetype entries = 4;
  bool fields_32bit = true;
  uint64_t first_usable = 1;
  uint64_t last_usable = UINT64_MAX;
};

struct planned_find_s {
  partition_item_s find;
  skip_reason_e skip = skip_reason_e::none;
};

// The finds in search order, each with whether it goes into the table: a find that does not fit
// the table's fields, runs past the end of the disk, lies outside the usable sectors or overlaps
// another find is left out, and so is every usable find after the table's entries are used up.
// Writing only what is sound never makes the disk worse. The limits default to an MBR's.
QList<planned_find_s> plan_partition_table(const QList<partition_item_s>& finds, uint64_t disk_sectors,
                                           const table_limits_s& limits = {});

// The finds the plan writes, in order.
QList<partition_item_s> planned_finds(const QList<planned_find_s>& plan);

// The language key of a skip reason, shown beside a find that is not written.
QByteArray skip_reason_key(skip_reason_e reason);
