#include "partition/boot_sector_probe.h"

#include <cstring>

#include "partition/partition_item.h"
#include "platform/backup_boot.h"
#include "platform/le_bytes.h"

namespace {

constexpr int sector_bytes = 512;

using platform::has_boot_signature;
using platform::le16;
using platform::le32;

// The FAT32 volume label (trailing blanks dropped; "NO NAME" means none) or the NTFS volume
// serial number as Windows prints it (the low 32 bits, "XXXX-XXXX").
QString fat32_label(const uint8_t* sector) {
  QString label = QString::fromLatin1(reinterpret_cast<const char*>(sector + 71), 11);
  label.remove(QChar(0));
  for (QChar& c : label)  // shown on screen: no control characters from a hostile disk
    if (c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() < 0xA0)) c = '?';
  label = label.trimmed();
  return label == QLatin1String("NO NAME") ? QString() : label;
}

QString ntfs_serial(const uint8_t* sector) {
  const uint64_t serial = le32(sector + 0x48);
  return QString::asprintf("%04X-%04X", unsigned(serial >> 16), unsigned(serial & 0xFFFF));
}

}  // namespace

bool is_ntfs_boot_sector(const uint8_t* sector) {
  return has_boot_signature(sector) && std::memcmp(sector + 3, "NTFS    ", 8) == 0;
}

bool is_fat32_boot_sector(const uint8_t* sector, int sectors_after) {
  if (!platform::fat32_boot_sound(sector) || !has_boot_signature(sector + sector_bytes)) return false;
  constexpr int backup_sector = 6;
  if (sectors_after < backup_sector || le16(sector + 50) != backup_sector) return true;
  const uint8_t* backup = sector + backup_sector * sector_bytes;
  // The parameter block with the volume id, label and type name (bytes 11-89).
  return !has_boot_signature(backup) || std::memcmp(sector + 11, backup + 11, 90 - 11) == 0;
}

std::optional<partition_item_s> probe_boot_sector(const uint8_t* sector, uint64_t sector_number,
                                                  int sectors_after) {
  partition_item_s item;
  uint64_t size = 0;
  if (is_ntfs_boot_sector(sector)) {
    // The backup boot sector follows the counted sectors; jumping past it too.
    size = platform::le64(sector + 0x28) + 1;
    item.file_system = QStringLiteral("NTFS");
    item.partition_type = ntfs_partition_type;
    item.identity = ntfs_serial(sector);
  } else if (is_fat32_boot_sector(sector, sectors_after)) {
    size = le32(sector + 0x20);
    item.file_system = QStringLiteral("FAT32");
    item.partition_type = fat32_partition_type;
    item.identity = fat32_label(sector);
    item.label = item.identity;
  } else {
    return std::nullopt;
  }
  if (size == 0 || size > UINT64_MAX - sector_number) return std::nullopt;
  item.start_sector = sector_number;
  item.end_sector = sector_number + size - 1;
  return item;
}
