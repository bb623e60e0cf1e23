#pragma once
#include <QHash>
#include <cstdint>

#include "engines/scan_condition.h"

class fat_fs_c;
struct fat_entry_s;

// The condition of a deleted file that is read from consecutive clusters from `start_cluster`
// (as the FAT engine writes deleted files): good while the FAT marks all of them free, partly
// when a later one is in use again (or lies past the volume's end), overwritten when the first
// one is. Unknown when the FAT cannot be read.
scan_condition_e fat_condition(fat_fs_c& fs, uint32_t start_cluster, uint32_t size);

// Rates every deleted file of a finished scan's table; folders keep what the walk found.
void rate_fat_entries(fat_fs_c& fs, QHash<uint32_t, fat_entry_s>& entries);
