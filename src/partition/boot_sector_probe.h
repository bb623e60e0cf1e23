#pragma once
#include <cstdint>
#include <optional>

struct partition_item_s;

// The two boot-sector tests of the partition search. Both take a 512-byte sector; the FAT32 test
// also reads the 512 bytes after it, which must lie in the same buffer.
bool is_ntfs_boot_sector(const uint8_t* sector);
bool is_fat32_boot_sector(const uint8_t* sector);

// Tests the sector at `sector_number` (NTFS first) and, when it passes, describes the partition
// it begins. A candidate whose size is zero, or whose next sector would pass 2^64, is no find:
// jumping by it would never move the search forward.
std::optional<partition_item_s> probe_boot_sector(const uint8_t* sector, uint64_t sector_number);
