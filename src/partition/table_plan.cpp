#include "partition/table_plan.h"

namespace {

constexpr qsizetype table_entries = 4;

bool overlap(const partition_item_s& a, const partition_item_s& b) {
  return a.start_sector <= b.end_sector && b.start_sector <= a.end_sector;
}

}  // namespace

QList<planned_find_s> plan_partition_table(const QList<partition_item_s>& finds, uint64_t disk_sectors) {
  QList<planned_find_s> plan;
  for (const partition_item_s& find : finds) {
    skip_reason_e skip = skip_reason_e::none;
    if (!finds_fit_table({find})) {
      skip = skip_reason_e::too_large;
    } else if (find.end_sector >= disk_sectors) {
      skip = skip_reason_e::past_end;
    }
    plan.append({find, skip});
  }
  // Overlaps are judged among the finds that lie on the disk: a claimed size past the end is
  // already out and should not take the partitions inside it along.
  for (planned_find_s& p : plan) {
    if (p.skip != skip_reason_e::none) continue;
    for (const planned_find_s& other : plan) {
      if (&other != &p && other.skip != skip_reason_e::past_end && other.skip != skip_reason_e::too_large &&
          overlap(p.find, other.find)) {
        p.skip = skip_reason_e::overlaps;
        break;
      }
    }
  }
  qsizetype written = 0;
  for (planned_find_s& p : plan) {
    if (p.skip != skip_reason_e::none) continue;
    if (written == table_entries)
      p.skip = skip_reason_e::no_room;
    else
      ++written;
  }
  return plan;
}

QList<partition_item_s> planned_finds(const QList<planned_find_s>& plan) {
  QList<partition_item_s> finds;
  for (const planned_find_s& p : plan)
    if (p.skip == skip_reason_e::none) finds.append(p.find);
  return finds;
}

QList<mbr_entry_s> dropped_entries(const QList<mbr_entry_s>& current,
                                   const QList<partition_item_s>& written) {
  QList<mbr_entry_s> dropped;
  for (const mbr_entry_s& entry : current) {
    bool kept = false;
    for (const partition_item_s& find : written) kept |= find.start_sector == entry.start;
    if (!kept) dropped.append(entry);
  }
  return dropped;
}

QByteArray skip_reason_key(skip_reason_e reason) {
  switch (reason) {
    case skip_reason_e::none:
      return {};
    case skip_reason_e::too_large:
      return "partition_skip_too_large";
    case skip_reason_e::past_end:
      return "partition_skip_past_end";
    case skip_reason_e::overlaps:
      return "partition_skip_overlaps";
    case skip_reason_e::no_room:
      return "partition_skip_no_room";
  }
  return {};
}
