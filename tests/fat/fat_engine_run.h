#pragma once
#include <QString>
#include <map>

#include "engines/fat/fat_recovery_c.h"

// Drives the engine as the scan page does: reset, set_volume, start, wait for the end. The sector
// source stands in for the volume's device.
void run_scan(fat_recovery_c& engine, fat_sector_source_i* source, const fat_location_s& location = {});

// The table by path below the root ("docs/#eport.txt"); entries whose parent chain breaks are
// listed under "?/" + their name.
std::multimap<QString, const fat_entry_s*> entries_by_path(fat_recovery_c& engine);

// FAT times are local times: tests read them in UTC.
void use_utc();
