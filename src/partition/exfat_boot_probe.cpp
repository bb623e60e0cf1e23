#include "partition/exfat_boot_probe.h"

#include <vector>

#include "engines/exfat/exfat_boot.h"
#include "partition/partition_item.h"
#include "platform/le_bytes.h"

namespace {

constexpr uint32_t media_mark = 0xFFFFFFF8;  // the first FAT entry

bool fat_begins_at(uint64_t sector, const sector_read_fn& read) {
  uint8_t buffer[512];
  return read(sector, 1, buffer) && platform::le32(buffer) == media_mark;
}

}  // namespace

std::optional<partition_item_s> probe_exfat_boot(uint64_t sector, const sector_read_fn& read) {
  std::vector<uint8_t> region(size_t{512} * exfat_boot_region_sectors);
  exfat_geometry_s g;
  if (!read(sector, exfat_boot_region_sectors, region.data()) ||
      !read_exfat_boot_region(region.data(), region.size(), &g) || g.sector_bytes() != 512)
    return std::nullopt;
  uint64_t start = sector;
  if (sector >= exfat_boot_region_sectors) {
    // The backup of a sound main region is no find of its own: the main one is.
    const uint64_t main_sector = sector - exfat_boot_region_sectors;
    exfat_geometry_s main;
    if (read(main_sector, exfat_boot_region_sectors, region.data()) &&
        read_exfat_boot_region(region.data(), region.size(), &main))
      return std::nullopt;
    if (!fat_begins_at(sector + g.fat_offset, read) && fat_begins_at(main_sector + g.fat_offset, read))
      start = main_sector;
  }
  if (g.volume_sectors > UINT64_MAX - start) return std::nullopt;
  partition_item_s item;
  item.file_system = QStringLiteral("exFAT");
  item.partition_type = exfat_partition_type;
  item.start_sector = start;
  item.end_sector = start + g.volume_sectors - 1;
  item.identity = QString::asprintf("%04X-%04X", unsigned(g.serial >> 16), unsigned(g.serial & 0xFFFF));
  return item;
}
