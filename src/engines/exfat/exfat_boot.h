#pragma once
#include <cstddef>
#include <cstdint>

// The geometry of an exFAT volume, from its boot region. Sectors are counted from the volume's
// first sector; clusters are numbered from 2.
struct exfat_geometry_s {
  uint8_t sector_shift = 9;   // bytes per sector = 1 << sector_shift (512 .. 4096)
  uint8_t cluster_shift = 0;  // sectors per cluster = 1 << cluster_shift
  uint8_t fat_count = 1;
  uint64_t volume_sectors = 0;
  uint32_t fat_offset = 0, fat_length = 0;  // first FAT and the length of each, in sectors
  uint32_t heap_offset = 0;                 // first sector of cluster 2
  uint32_t cluster_count = 0;
  uint32_t root_cluster = 0;
  uint32_t serial = 0;

  uint32_t sector_bytes() const { return 1u << sector_shift; }
  uint64_t cluster_bytes() const { return uint64_t{1} << (sector_shift + cluster_shift); }
  uint64_t volume_bytes() const { return volume_sectors << sector_shift; }
  // Whether `cluster` names a cluster of the heap.
  bool valid_cluster(uint64_t cluster) const { return cluster >= 2 && cluster - 2 < cluster_count; }
  // The byte offset of a cluster of the heap on the volume.
  uint64_t cluster_offset(uint32_t cluster) const {
    return (uint64_t{heap_offset} << sector_shift) +
           (uint64_t{cluster - 2} << (sector_shift + cluster_shift));
  }
};

// A boot region is the boot sector, eight extended boot sectors, the OEM parameters, a reserved
// sector and the checksum sector: 12 sectors. The main one starts at sector 0, its backup at 12.
constexpr int exfat_boot_region_sectors = 12;

// The boot sector's own marks: the file-system name "EXFAT   ", the zero field that stands where
// older FAT volumes keep their parameters, and the boot signature. Needs 512 bytes.
bool is_exfat_boot_sector(const uint8_t* sector);
// The bytes per sector the boot sector declares (512 .. 4096), 0 when it declares none of those.
uint32_t exfat_sector_bytes(const uint8_t* sector);
// The checksum of sectors 0 to 10 of a boot region, the volume flags and the in-use percentage
// (which change while the volume is used) left out.
uint32_t exfat_boot_checksum(const uint8_t* region, uint32_t sector_bytes);
// The geometry fields of a boot sector, unchecked.
exfat_geometry_s exfat_geometry_of(const uint8_t* sector);
// Why a geometry cannot be that of a volume ("its cluster heap starts past the end of the
// volume"); null when it can: its FAT and cluster heap fit the volume, in that order.
const char* exfat_geometry_fault(const exfat_geometry_s& geometry);
// Checks a whole boot region of `bytes` bytes (its marks, the checksum sector and a geometry whose
// FAT and cluster heap fit the volume) and reads the geometry: false when it is not sound.
bool read_exfat_boot_region(const uint8_t* region, size_t bytes, exfat_geometry_s* geometry);
