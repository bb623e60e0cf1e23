#pragma once
#include <cstdint>
#include <functional>
#include <optional>

struct partition_item_s;

// Reads `count` 512-byte sectors from `sector` of the drive into `out`; false when it cannot.
using sector_read_fn = std::function<bool(uint64_t sector, uint32_t count, uint8_t* out)>;

// Tests the exFAT boot sector at `sector` (512-byte sectors only): its boot region must be sound
// (marks, checksum over sectors 0-10, a geometry that fits). It is the main region when the FAT
// it describes begins with the media mark; it is the backup of a volume 12 sectors before, whose
// main region is damaged, when the FAT lies as far from there. The backup of a sound main region is
// no find: the main region is found by itself.
std::optional<partition_item_s> probe_exfat_boot(uint64_t sector, const sector_read_fn& read);
