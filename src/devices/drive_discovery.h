#pragma once
#include <vector>

#include "devices/drive_item.h"
#include "devices/published_list.h"

namespace platform {
struct drive_facts_s;
}

// Drive discovery: the process-wide list of drives for the partition search, element 0 a blank
// header item, then every drive of the drive list (no limit of ten). Every run publishes a new list whole
// (published_list), so it may run on any thread while models read their snapshots.

using drive_list = list_snapshot<drive_item_s>;

// Queries every drive of the drive list and rebuilds drive_items. Returns 0.
int enumerate_drives();

// The same over given facts, one per drive number; `ask_health` runs smartctl for each disk
// (tests leave it off).
int enumerate_drives(const std::vector<platform::drive_facts_s>& facts, bool ask_health = false);

drive_list drive_items();  // never null: an empty list before the first run

// The item of one drive; its geometry record lives until exit. Heads and sectors per track fall
// back to 255 and 63; cylinders = sectors ÷ (heads × sectors per track), rounded up.
drive_item_s drive_item_from_facts(const platform::drive_facts_s& facts);
