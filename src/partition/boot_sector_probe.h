#pragma once
#include <cstdint>
#include <optional>

struct partition_item_s;

// The two boot-sector tests of the partition search. Both take a 512-byte sector; the FAT32 test
// also reads the `sectors_after` sectors (at least 1) that follow it in the same buffer.
bool is_ntfs_boot_sector(const uint8_t* sector);
// A FAT32 boot sector of any maker: the boot signature here and in the next sector, and a sound
// parameter block (512-byte sectors, a power-of-two cluster, reserved sectors, one or two FATs of
// FAT32 form large enough for the clusters the total leaves, no FAT12/16 fields), and, when the
// backup boot sector at sector 6 lies in the buffer and carries a boot signature, the same
// parameter block there.
bool is_fat32_boot_sector(const uint8_t* sector, int sectors_after = 1);

// Tests the sector at `sector_number` (NTFS first) and, when it passes, describes the partition
// it begins. A candidate whose size is zero, or whose next sector would pass 2^64, is no find:
// jumping by it would never move the search forward.
std::optional<partition_item_s> probe_boot_sector(const uint8_t* sector, uint64_t sector_number,
                                                  int sectors_after = 1);
