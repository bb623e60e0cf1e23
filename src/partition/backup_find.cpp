#include "partition/backup_find.h"

#include <cstring>

#include "partition/block_reader.h"
#include "partition/partition_item.h"
#include "platform/backup_boot.h"
#include "platform/le_bytes.h"

namespace {

using platform::le16;
using platform::le32;
using platform::le64;

// Whether the first record of the $MFT stands where the boot sector puts it for a volume at `start`.
bool mft_at(block_reader_c& reader, const uint8_t* boot, uint64_t start) {
  const uint8_t spc = boot[13];
  const uint64_t sectors = spc <= 0x80 ? spc : spc >= 0xF4 ? 1ull << (256 - spc) : 0;
  const uint64_t mft = le64(boot + 0x30);
  if (le16(boot + 11) != 512 || sectors == 0 || mft > (UINT64_MAX - start) / sectors) return false;
  const uint8_t* record = reader.read_sectors(start + mft * sectors, 1);
  return record && std::memcmp(record, "FILE", 4) == 0;
}

// Whether a FAT that begins with the media byte lies after the reserved sectors of a volume at `start`.
bool fat_at(block_reader_c& reader, const uint8_t* boot, uint64_t start) {
  const uint8_t* fat = reader.read_sectors(start + le16(boot + 14), 1);
  return fat && (le32(fat) & 0x0FFFFFFF) == (0x0FFFFF00u | boot[21]);
}

}  // namespace

void place_backup_find(block_reader_c& reader, const uint8_t* boot, uint64_t free_from,
                       partition_item_s& find) {
  const uint64_t at = find.start_sector;
  const bool ntfs = find.file_system == QLatin1String("NTFS");
  uint64_t start = 0;
  if (ntfs) {
    const uint64_t counted = le64(boot + 0x28);
    if (counted > at || mft_at(reader, boot, at) || !mft_at(reader, boot, at - counted)) return;
    start = at - counted;
  } else {
    const uint32_t number = le16(boot + 50);
    if (number > at || !platform::is_fat32_backup_at(boot, number) || fat_at(reader, boot, at) ||
        !fat_at(reader, boot, at - number))
      return;
    start = at - number;
  }
  if (start < free_from) return;
  find.end_sector = ntfs ? at : find.end_sector - (at - start);
  find.start_sector = start;
  find.from_backup = true;
}
