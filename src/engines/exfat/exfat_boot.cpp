#include "engines/exfat/exfat_boot.h"

#include <cstring>

#include "platform/backup_boot.h"
#include "platform/le_bytes.h"

using platform::le32;
using platform::le64;

namespace {

constexpr uint32_t max_cluster_count = 0xFFFFFFF5;

}  // namespace

const char* exfat_geometry_fault(const exfat_geometry_s& g) {
  if (g.sector_shift < 9 || g.sector_shift > 12) return "its sector size is not 512 to 4096 bytes";
  if (g.cluster_shift > 25 - g.sector_shift) return "its clusters are larger than 32 MiB";
  if (g.fat_count != 1 && g.fat_count != 2) return "it counts other than one or two FATs";
  if (g.fat_offset < 24) return "its FAT starts inside the boot regions";
  if (g.fat_length == 0 || g.cluster_count == 0 || g.cluster_count > max_cluster_count)
    return "its FAT or its cluster count is empty or too large";
  // The FAT holds a 4-byte entry for every cluster and the two before the first.
  const uint64_t fat_bytes = uint64_t{g.fat_length} << g.sector_shift;
  if (fat_bytes < (uint64_t{g.cluster_count} + 2) * 4) return "its FAT is too short for its clusters";
  if (g.heap_offset < uint64_t{g.fat_offset} + uint64_t{g.fat_length} * g.fat_count)
    return "its cluster heap starts inside its FATs";
  if (g.volume_sectors < (uint64_t{1} << 20 >> g.sector_shift)) return "its volume is smaller than 1 MiB";
  if (g.volume_sectors < g.heap_offset) return "its cluster heap starts past the end of the volume";
  const uint64_t heap_sectors = uint64_t{g.cluster_count} << g.cluster_shift;
  if (g.volume_sectors - g.heap_offset < heap_sectors)
    return "its cluster heap runs past the end of the volume";
  if (!g.valid_cluster(g.root_cluster)) return "its root directory lies outside the cluster heap";
  return nullptr;
}

exfat_geometry_s exfat_geometry_of(const uint8_t* sector) {
  exfat_geometry_s g;
  g.volume_sectors = le64(sector + 72);
  g.fat_offset = le32(sector + 80);
  g.fat_length = le32(sector + 84);
  g.heap_offset = le32(sector + 88);
  g.cluster_count = le32(sector + 92);
  g.root_cluster = le32(sector + 96);
  g.serial = le32(sector + 100);
  g.sector_shift = sector[108];
  g.cluster_shift = sector[109];
  g.fat_count = sector[110];
  return g;
}

bool is_exfat_boot_sector(const uint8_t* sector) {
  if (!platform::has_boot_signature(sector) || std::memcmp(sector + 3, "EXFAT   ", 8) != 0) return false;
  for (int i = 11; i < 64; ++i)
    if (sector[i] != 0) return false;
  return true;
}

uint32_t exfat_sector_bytes(const uint8_t* sector) {
  const uint8_t shift = sector[108];
  return shift >= 9 && shift <= 12 ? 1u << shift : 0;
}

uint32_t exfat_boot_checksum(const uint8_t* region, uint32_t sector_bytes) {
  return platform::exfat_region_checksum(region, sector_bytes);
}

bool read_exfat_boot_region(const uint8_t* region, size_t bytes, exfat_geometry_s* geometry) {
  if (bytes < 512 || !is_exfat_boot_sector(region)) return false;
  const uint32_t sector_bytes = exfat_sector_bytes(region);
  if (sector_bytes == 0 || bytes < size_t{sector_bytes} * exfat_boot_region_sectors) return false;
  if (!platform::exfat_region_sound(region, bytes)) return false;
  const exfat_geometry_s g = exfat_geometry_of(region);
  if (exfat_geometry_fault(g)) return false;
  *geometry = g;
  return true;
}
