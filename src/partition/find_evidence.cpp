/*
 * Gathers evidence that a found file system is real. It compares the find's boot sector with its
 * backup copy, notes whether the find ends on the disk, and for NTFS reads the volume label from
 * the master file table's $Volume record. add_find_evidence works out where the backup lies from
 * the boot sector and reads it. ntfs_label turns boot-sector geometry into the sector of that
 * record. ntfs_record_volume_name then checks the record, undoes its update sequence on a copy and
 * walks the attributes to the name.
 */
#include "partition/find_evidence.h"

#include <cstring>
#include <vector>

#include "partition/block_reader.h"
#include "partition/partition_item.h"
#include "platform/le_bytes.h"

namespace {

using platform::le16;
using platform::le32;
using platform::le64;

constexpr uint32_t volume_name_type = 0x60;
constexpr uint64_t volume_record = 3;  // $Volume

bool power_of_two(uint64_t v) { return v != 0 && (v & (v - 1)) == 0; }

// The NTFS label: record 3 of the master file table, found through the boot sector's fields.
QString ntfs_label(block_reader_c& reader, const uint8_t* boot, const partition_item_s& find) {
  const uint64_t bytes_per_sector = le16(boot + 0x0B);
  const uint8_t spc = boot[0x0D];
  // Above 0x80 the byte is a negative power of two: 0xF4 gives 1 << 12. Bytes 0x81 to 0xF3 give 0,
  // which the power-of-two test below rejects.
  const uint64_t per_cluster = spc > 0x80 ? (spc < 0xF4 ? 0 : 1ull << (256 - spc)) : spc;
  const uint64_t cluster = bytes_per_sector * per_cluster;
  const auto record_field = static_cast<int8_t>(boot[0x40]);
  // A negative value is a power of two in bytes: -10 gives 1024. A positive one counts clusters: 1
  // with 4096-byte clusters gives 4096. Values below -12 give 0, which the size check rejects.
  const uint64_t record =
      record_field < 0 ? (record_field < -12 ? 0 : 1ull << -record_field) : uint64_t(record_field) * cluster;
  if (bytes_per_sector != 512 || !power_of_two(cluster) || record < 512 || record > 4096) return {};
  const uint64_t mft = le64(boot + 0x30);
  // The MFT's cluster number must lie within the find, with the find's length counted in clusters.
  if (mft > (find.end_sector - find.start_sector) * 512 / cluster) return {};
  // Example: start 2048, MFT cluster 786432, 4096-byte clusters and 1024-byte records give 2048 +
  // (3221225472 + 3072) / 512 = 6293510.
  const uint64_t sector = find.start_sector + (mft * cluster + volume_record * record) / 512;
  if (sector + record / 512 > find.end_sector) return {};
  const uint8_t* bytes = reader.read_sectors(sector, record / 512);
  return bytes ? ntfs_record_volume_name(bytes, record) : QString();
}

}  // namespace

QString ntfs_record_volume_name(const uint8_t* in, size_t size) {
  if (size < 512 || size % 512 != 0 || std::memcmp(in, "FILE", 4) != 0) return {};
  std::vector<uint8_t> record(in, in + size);
  const size_t usa = le16(in + 4), usa_count = le16(in + 6);
  // There is one check value plus one saved pair per 512-byte stride. A 1024-byte record therefore
  // needs a count of 3, and the whole array must fit in the record.
  if (usa_count < 2 || usa_count - 1 != size / 512 || usa + 2 * usa_count > size) return {};
  for (size_t i = 1; i < usa_count; ++i) {
    uint8_t* end = record.data() + i * 512 - 2;
    // The last two bytes of each stride must equal the check value. They are then swapped back for
    // the saved originals, which is why a writable copy is taken.
    if (std::memcmp(end, record.data() + usa, 2) != 0) return {};  // a torn write
    std::memcpy(end, record.data() + usa + 2 * i, 2);
  }
  size_t at = le16(record.data() + 0x14);
  // An attribute header needs 16 bytes. Because each length is at least 16, the walk always
  // advances and stops inside the record.
  while (at + 16 <= size) {
    const uint8_t* a = record.data() + at;
    const uint32_t type = le32(a), length = le32(a + 4);
    if (type == 0xFFFFFFFF || length < 16 || length > size - at) break;
    // Byte 8 is zero for a resident attribute. A length of 0x18 covers the content length at 0x10
    // and the offset at 0x14.
    if (type == volume_name_type && a[8] == 0 && length >= 0x18) {
      const uint32_t content = le32(a + 0x10), offset = le16(a + 0x14);
      // Checked without adding offset and content, so large values cannot wrap around.
      if (offset > length || content > length - offset) return {};
      QString name;
      // Reads two-byte units; an odd trailing byte is ignored.
      for (uint32_t k = 0; k + 1 < content; k += 2) {
        const char16_t unit = le16(a + offset + k);
        name += QChar(unit < 0x20 ? u'?' : unit);  // shown on screen: no control characters
      }
      return name;
    }
    at += length;
  }
  return {};
}

void add_find_evidence(block_reader_c& reader, const uint8_t* boot, uint64_t disk_sectors,
                       partition_item_s& find) {
  find.inside_disk = find.end_sector < disk_sectors;
  const bool ntfs = find.file_system == QLatin1String("NTFS");
  // FAT32 names its backup (usually sector 6); NTFS keeps it behind the counted sectors.
  const uint64_t backup = ntfs ? find.end_sector : find.start_sector + le16(boot + 50);
  const size_t compared_end = ntfs ? 0x50 : 90;  // the parameter block with the serial number
  // A FAT32 field of 0 points back at the boot sector itself. In that case, or when the backup
  // lies beyond the disk, backup_agrees is left as it was.
  if (backup != find.start_sector && backup < disk_sectors) {
    const uint8_t* copy = reader.read_sectors(backup, 1);
    // The comparison starts at byte 11, behind the jump and the OEM name, and takes the parameter
    // block up to compared_end.
    find.backup_agrees = copy && platform::has_boot_signature(copy) &&
                         std::memcmp(copy + 11, boot + 11, compared_end - 11) == 0;
  }
  // ntfs_label bounds its reads by end_sector, so a find running past the disk gets no label.
  if (ntfs && find.inside_disk) find.label = ntfs_label(reader, boot, find);
}
