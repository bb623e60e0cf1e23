#include "engines/exfat/exfat_volume_c.h"

#include <algorithm>

#include "engines/exfat/exfat_source_i.h"
#include "platform/le_bytes.h"

namespace {

constexpr size_t fat_block_bytes = 64 * 1024;
constexpr size_t largest_region = size_t{4096} * exfat_boot_region_sectors;

}  // namespace

exfat_volume_c::mount_e exfat_volume_c::mount(exfat_source_i& source) {
  source_ = nullptr;
  backup_ = false;
  fat_block_first_ = UINT64_MAX;
  std::vector<uint8_t> region(largest_region);
  bool any_read = false;
  for (int copy = 0; copy < 2; ++copy) {
    // The backup follows the main region, whose sector size the main boot sector states; when
    // that is damaged too, each size is tried.
    for (uint32_t sector_bytes = 512; sector_bytes <= 4096; sector_bytes *= 2) {
      const uint64_t at = uint64_t{sector_bytes} * exfat_boot_region_sectors * copy;
      const int64_t got = source.read(at, region.data(), region.size());
      if (got <= 0) continue;
      any_read = true;
      if (exfat_sector_bytes(region.data()) != sector_bytes && copy == 1) continue;
      if (read_exfat_boot_region(region.data(), size_t(got), &geometry_)) {
        source_ = &source;
        backup_ = copy == 1;
        return mounted;
      }
      if (copy == 0) break;  // the main region starts at 0 whatever the sector size
    }
  }
  return any_read ? not_exfat : read_failed;
}

uint32_t exfat_volume_c::fat_entry(uint32_t cluster) {
  if (!source_) return fat_unreadable;
  constexpr uint64_t per_block = fat_block_bytes / 4;
  if (cluster < fat_block_first_ || cluster - fat_block_first_ >= fat_block_.size() / 4) {
    fat_block_first_ = UINT64_MAX;
    const uint64_t first = cluster / per_block * per_block;
    const uint64_t fat_bytes = uint64_t{geometry_.fat_length} << geometry_.sector_shift;
    fat_block_.resize(fat_block_bytes);
    const uint64_t at = (uint64_t{geometry_.fat_offset} << geometry_.sector_shift) + first * 4;
    if (first * 4 >= fat_bytes) return fat_unreadable;
    const int64_t got =
        source_->read(at, fat_block_.data(), std::min<uint64_t>(fat_block_bytes, fat_bytes - first * 4));
    if (got < 4) return fat_unreadable;
    fat_block_.resize(size_t(got) / 4 * 4);
    fat_block_first_ = first;
    if (cluster - first >= fat_block_.size() / 4) return fat_unreadable;
  }
  return platform::le32(fat_block_.data() + (cluster - fat_block_first_) * 4);
}

int64_t exfat_volume_c::read(uint64_t offset, void* destination, size_t length) {
  return source_ ? source_->read(offset, destination, length) : -1;
}

int64_t exfat_volume_c::copy_to(uint64_t offset, int out_fd, size_t length) {
  return source_ ? source_->copy_to(offset, out_fd, length) : 0;
}
