// Feeds arbitrary bytes as a disk image through the partition search: as they are, and padded
// with zeros to whole search blocks (a partial block at the end of a drive is not searched), each
// with the drive size the image gives and with a drive size cut inside it. The finds must be
// those of a walk over the image in memory: block by block, every sector tested once, a jump
// over each find that ends within the drive; the search must end with its progress at 1. Every sector that
// passes a test is also probed at the highest sector number its partition may start at, and one above.
#include <atomic>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "engines/exfat/exfat_boot.h"
#include "partition/backup_find.h"
#include "partition/block_reader.h"
#include "partition/boot_sector_probe.h"
#include "partition/exfat_boot_probe.h"
#include "partition/partition_item.h"
#include "partition/partition_search.h"
#include "scratch_dir.h"

namespace {

constexpr uint64_t block_sectors = block_reader_c::block_bytes / 512;
constexpr uint64_t tested_per_block = block_sectors - 1;  // the FAT32 test reads the next sector

bool same(const partition_item_s& a, const partition_item_s& b) {
  return a.file_system == b.file_system && a.partition_type == b.partition_type &&
         a.start_sector == b.start_sector && a.end_sector == b.end_sector && a.from_backup == b.from_backup;
}

// The search over the image in memory; a find that may be a backup boot sector is placed through
// a reader of the image file at `path`, as the search places it.
std::vector<partition_item_s> expected_finds(const std::string& path, const uint8_t* image,
                                             uint64_t image_size, uint64_t drive_size) {
  std::vector<partition_item_s> finds;
  const uint64_t end_sector = (drive_size + 511) / 512;
  uint64_t free_from = 0;
  block_reader_c reader;
  if (!reader.open(path)) __builtin_trap();
  for (uint64_t position = 0; (position + block_sectors) * 512 <= image_size;) {
    uint64_t next = position + tested_per_block;
    for (uint64_t i = 0; i < tested_per_block; ++i) {
      const uint8_t* sector = image + (position + i) * 512;
      auto find = probe_boot_sector(sector, position + i, int(tested_per_block - i));
      // An exFAT boot region is read as the search reads: whole blocks, none past the image's end.
      if (!find && is_exfat_boot_sector(sector))
        find = probe_exfat_boot(position + i, [&](uint64_t at, uint32_t count, uint8_t* out) {
          if ((at + block_sectors) * 512 > image_size) return false;
          std::memcpy(out, image + at * 512, size_t{count} * 512);
          return true;
        });
      if (find) {
        if (find->file_system != QLatin1String("exFAT")) place_backup_find(reader, sector, free_from, *find);
        finds.push_back(*find);
        next = find->end_sector < end_sector ? find->end_sector + 1 : position + i + 1;
        free_from = next;
        break;
      }
    }
    position = next;
    if (position >= end_sector) break;
  }
  return finds;
}

// Searches the first `image_size` bytes of `image`, written at `path`, up to `drive_size`.
void search(const std::string& path, const std::vector<uint8_t>& image, uint64_t image_size,
            uint64_t drive_size) {
  std::vector<partition_item_s> finds;
  std::atomic<double> progress{0.0};
  search_control_s control;
  control.progress = &progress;
  control.found = [&](const partition_item_s& find) {
    const double now = progress.load();
    if (now < 0.0 || now > 1.0) __builtin_trap();
    finds.push_back(find);
  };
  if (search_partitions(path, drive_size, control) != 0 || progress.load() != 1.0) __builtin_trap();
  const std::vector<partition_item_s> expected = expected_finds(path, image.data(), image_size, drive_size);
  if (finds.size() != expected.size()) __builtin_trap();
  for (size_t k = 0; k < finds.size(); ++k) {
    if (!same(finds[k], expected[k]) || finds[k].end_sector < finds[k].start_sector) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4 * block_reader_c::block_bytes) return 0;
  // In memory one zero sector more than on disk, so the last sector can be probed too.
  std::vector<uint8_t> image(data, data + size);
  image.resize(size + 512);
  const std::string path = fuzz::write_scratch("disk.img", data, size);
  search(path, image, size, size);
  search(path, image, size, size / 3);

  const size_t padded = (size / block_reader_c::block_bytes + 1) * block_reader_c::block_bytes;
  image.resize(padded + 512);
  fuzz::write_scratch("disk.img", image.data(), padded);
  search(path, image, padded, padded);
  search(path, image, padded, size / 3);

  // The last sector number a find may end on is 2^64 - 2: the search goes on behind it.
  for (uint64_t s = 0; s < padded / 512; ++s) {
    const uint8_t* sector = image.data() + s * 512;
    const std::optional<partition_item_s> find = probe_boot_sector(sector, s);
    const bool ntfs = is_ntfs_boot_sector(sector), fat32 = is_fat32_boot_sector(sector);
    if (!find) continue;
    if (!(ntfs || fat32) || find->start_sector != s || find->end_sector < s ||
        find->file_system != (ntfs ? QStringLiteral("NTFS") : QStringLiteral("FAT32")))
      __builtin_trap();
    const uint64_t length = find->end_sector - s + 1;
    const auto top = probe_boot_sector(sector, UINT64_MAX - length);
    if (!top || top->end_sector != UINT64_MAX - 1 || probe_boot_sector(sector, UINT64_MAX - length + 1))
      __builtin_trap();
  }
  return 0;
}
