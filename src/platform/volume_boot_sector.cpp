#include "platform/volume_boot_sector.h"

#include <cstring>

#include "platform/le_bytes.h"

namespace platform {

namespace {

bool power_of_two(uint32_t value) { return value != 0 && (value & (value - 1)) == 0; }

// A jump, a power-of-two sector size of 512-4096 bytes and cluster, reserved sectors, one or two
// FATs and a media byte: what every FAT maker writes and boot code of a partition table does not.
bool has_fat_parameters(const uint8_t* sector) {
  const uint16_t bytes_per_sector = le16(sector + 11);
  return (sector[0] == 0xEB || sector[0] == 0xE9) && bytes_per_sector >= 512 && bytes_per_sector <= 4096 &&
         power_of_two(bytes_per_sector) && power_of_two(sector[13]) && le16(sector + 14) != 0 &&
         (sector[16] == 1 || sector[16] == 2) && sector[21] >= 0xF0;
}

}  // namespace

const char* volume_boot_sector_type(const uint8_t* sector) {
  if (std::memcmp(sector + 3, "NTFS    ", 8) == 0) return "NTFS";
  if (std::memcmp(sector + 3, "EXFAT   ", 8) == 0) return "exFAT";
  if (!has_fat_parameters(sector)) return nullptr;
  // FAT32 keeps its FAT size in the 32-bit field only.
  return le16(sector + 22) == 0 && le32(sector + 36) != 0 ? "FAT32" : "FAT";
}

}  // namespace platform
