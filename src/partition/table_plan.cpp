/*
 * Decides for each find whether it can go into a table with the given limits. Size, disk end and
 * reserved areas are judged per find first, then overlaps among the finds still on the disk, then
 * the entry count in search order. planned_finds and skip_reason_key read the result.
 */
#include "partition/table_plan.h"

#include "partition/mbr_sector.h"

namespace {

bool overlap(const partition_item_s& a, const partition_item_s& b) {
  return a.start_sector <= b.end_sector && b.start_sector <= a.end_sector;
}

}  // namespace

QList<planned_find_s> plan_partition_table(const QList<partition_item_s>& finds, uint64_t disk_sectors,
                                           const table_limits_s& limits) {
  QList<planned_find_s> plan;
  for (const partition_item_s& find : finds) {
    skip_reason_e skip = skip_reason_e::none;
    // Each find is checked on its own, so one oversized find never affects the others.
    if (limits.fields_32bit && !finds_fit_table({find})) {
      skip = skip_reason_e::too_large;
    } else if (find.end_sector >= disk_sectors || find.end_sector < find.start_sector) {
      skip = skip_reason_e::past_end;
    } else if (find.start_sector < limits.first_usable || find.end_sector > limits.last_usable) {
      skip = skip_reason_e::reserved;
    }
    plan.append({find, skip});
  }
  // Overlaps are judged among the finds that lie on the disk: a claimed size past the end is
  // already out and should not take the partitions inside it along.
  for (planned_find_s& p : plan) {
    if (p.skip != skip_reason_e::none) continue;
    for (const planned_find_s& other : plan) {
      // Finds skipped for overlaps still count as others, so both finds of an overlapping pair are
      // left out. For example, 2048-4095 and 4000-8191 both become overlaps, and neither is chosen
      // over the other.
      if (&other != &p && other.skip != skip_reason_e::past_end && other.skip != skip_reason_e::too_large &&
          other.skip != skip_reason_e::reserved && overlap(p.find, other.find)) {
        p.skip = skip_reason_e::overlaps;
        break;
      }
    }
  }
  qsizetype written = 0;
  for (planned_find_s& p : plan) {
    if (p.skip != skip_reason_e::none) continue;
    // The first limits.entries usable finds in search order are kept. With the MBR default of 4,
    // the fifth usable find and all later ones get no_room.
    if (written == limits.entries)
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

// none has no key, since a written find shows no reason.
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
    case skip_reason_e::reserved:
      return "partition_skip_reserved";
  }
  return {};
}
