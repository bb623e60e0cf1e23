#include "partition/partition_search.h"

#include <cstring>

#include "engines/exfat/exfat_boot.h"
#include "partition/backup_find.h"
#include "partition/block_reader.h"
#include "partition/boot_sector_probe.h"
#include "partition/exfat_boot_probe.h"
#include "partition/find_evidence.h"
#include "partition/partition_item.h"

namespace {

// Sectors 0-254 of each 256-sector block are tested: the FAT32 test needs the sector after the
// candidate in the same buffer. Without a find the next block starts at sector 255, so every
// sector is tested once.
constexpr uint64_t tested_per_block = 255;

}  // namespace

int search_partitions(const std::string& path, uint64_t drive_size, const search_control_s& control) {
  block_reader_c reader;
  std::string open_error;
  if (!reader.open(path, &open_error)) {
    if (control.error) *control.error = open_error;
    return -1;
  }
  const uint64_t end_sector = drive_size / 512 + (drive_size % 512 != 0);  // first sector at or past the end
  auto stopped = [&] { return control.stop_requested && control.stop_requested(); };
  uint64_t position = 0;
  uint64_t free_from = 0;  // no find covers a sector from here on
  if (stopped()) return 0;
  const uint8_t* block = reader.read_block(position);
  while (block) {
    uint64_t next = position + tested_per_block;
    for (uint64_t i = 0; i < tested_per_block; ++i) {
      auto find = probe_boot_sector(block + i * 512, position + i, int(tested_per_block - i));
      if (!find && is_exfat_boot_sector(block + i * 512)) {
        // Its boot region and FAT may lie past this block: read where they are, then this block
        // again.
        find = probe_exfat_boot(position + i, [&](uint64_t sector, uint32_t count, uint8_t* out) {
          const uint8_t* at = reader.read_block(sector);
          return at && (std::memcpy(out, at, size_t{count} * 512), true);
        });
        block = reader.read_block(position);
        if (!block) break;
      }
      if (!find) continue;
      uint8_t boot[512];
      std::memcpy(boot, block + i * 512, sizeof boot);
      if (find->file_system != QLatin1String("exFAT")) place_backup_find(reader, boot, free_from, *find);
      add_find_evidence(reader, boot, end_sector, *find);  // reads elsewhere: the block is gone
      if (find->from_backup) find->backup_agrees = false;  // the backup is all there is
      if (control.found) control.found(*find);
      // A size past the drive's end is not believed: the search goes on after the boot sector.
      next = find->end_sector < end_sector ? find->end_sector + 1 : position + i + 1;
      free_from = next;
      break;
    }
    position = next;
    if (position >= end_sector) break;
    if (control.progress) control.progress->store(double(position) * 512.0 / double(drive_size));
    if (control.moved) control.moved();
    if (stopped()) return 0;
    block = reader.read_block(position);
  }
  // Only the last, partial block may be missing; a block that lies within the drive must read.
  if (!block && position + block_reader_c::block_bytes / 512 <= end_sector) {
    if (control.error) *control.error = reader.read_error();
    return -2;
  }
  if (control.progress) control.progress->store(1.0);
  return 0;
}
