#pragma once
#include <cstdint>

namespace platform {

// The file system whose boot sector the 512-byte `sector` is: "NTFS" and "exFAT" by the names they
// carry, "FAT32" or "FAT" by a sound BIOS parameter block; nullptr for anything else (a partition
// table with boot code, zeros). Sector 0 of a volume without a partition table is such a sector,
// and writing a table over it would destroy the volume.
const char* volume_boot_sector_type(const uint8_t* sector);

}  // namespace platform
