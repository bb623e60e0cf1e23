#pragma once
#include <optional>
#include <vector>

#include "devices/published_list.h"
#include "devices/volume_item.h"
#include "devices/volume_record.h"

namespace platform {
struct volume_facts_s;
}

// Volume discovery: the process-wide working list and the published list (element 0 a blank
// header item). Every run builds both from scratch and publishes them whole (published_list), so
// it may run on any thread while models read the snapshots they hold; runs do not overlap.

using volume_list = list_snapshot<volume_item_s>;

// Gathers the facts of every drive's volumes and rebuilds both lists. Returns 0, or -1 when the
// system's block devices cannot be walked (both lists stay empty).
int enumerate_volumes();

// The same over given facts (tests); nullopt stands for a walk that could not start.
int enumerate_volumes(const std::optional<std::vector<platform::volume_facts_s>>& facts);

list_snapshot<volume_record_s> volume_records();
volume_list volume_items();  // never null: an empty list before the first run

// One record from the facts of one volume, before any filter.
volume_record_s volume_record_from_facts(const platform::volume_facts_s& facts);
volume_item_s volume_item_from_record(const volume_record_s& record);

// Registers volume_item_s and drive_item_s with Qt's meta-type system under their own names.
void register_device_types();
