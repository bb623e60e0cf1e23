#include "partition/boot_sector_probe.h"

#include <cstring>

#include "partition/partition_item.h"

namespace {

constexpr int sector_bytes = 512;

bool has_boot_signature(const uint8_t* sector) { return sector[510] == 0x55 && sector[511] == 0xAA; }

uint64_t little_endian(const uint8_t* bytes, int count) {
  uint64_t value = 0;
  for (int i = count - 1; i >= 0; --i) value = (value << 8) | bytes[i];
  return value;
}

}  // namespace

bool is_ntfs_boot_sector(const uint8_t* sector) {
  return has_boot_signature(sector) && std::memcmp(sector + 3, "NTFS    ", 8) == 0;
}

bool is_fat32_boot_sector(const uint8_t* sector) {
  return has_boot_signature(sector) && has_boot_signature(sector + sector_bytes) &&
         (std::memcmp(sector + 3, "MSWIN", 5) == 0 || std::memcmp(sector + 3, "MSDOS", 5) == 0);
}

std::optional<partition_item_s> probe_boot_sector(const uint8_t* sector, uint64_t sector_number) {
  partition_item_s item;
  uint64_t size = 0;
  if (is_ntfs_boot_sector(sector)) {
    // The backup boot sector follows the counted sectors; jumping past it too.
    size = little_endian(sector + 0x28, 8) + 1;
    item.file_system = QStringLiteral("NTFS");
    item.partition_type = ntfs_partition_type;
  } else if (is_fat32_boot_sector(sector)) {
    size = little_endian(sector + 0x20, 4);
    item.file_system = QStringLiteral("FAT32");
    item.partition_type = fat32_partition_type;
  } else {
    return std::nullopt;
  }
  if (size == 0 || size > UINT64_MAX - sector_number) return std::nullopt;
  item.start_sector = sector_number;
  item.end_sector = sector_number + size - 1;
  return item;
}
