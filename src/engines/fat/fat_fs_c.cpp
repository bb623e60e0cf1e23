/*
 * Mounts one FAT12/16/32 volume from a sector source and answers questions about its geometry.
 * attach binds the source and location and drops any mount. mount_if_needed looks for a FAT boot
 * sector at sector 0 or at the location's start, falling back to the FAT32 backup boot sectors,
 * and read_parameters checks the BIOS parameter block and fills in the geometry. A single 512-byte
 * window caches one sector; check_boot also reads into it, so it marks the window empty there and
 * again after a mount. fat_entry reads next-cluster values through the window, and cluster_sector
 * maps a cluster to its first sector.
 */
#include "engines/fat/fat_fs_c.h"

#include <atomic>
#include <cstring>

#include "engines/fat/fat_bytes.h"
#include "engines/fat/fat_result.h"
#include "engines/fat/fat_sector_source_i.h"
#include "platform/backup_boot.h"

namespace {

std::atomic<uint16_t> mount_counter{0};

uint16_t next_mount_id() {
  uint16_t id;
  // The counter is shared by every volume, so ids differ between instances. After 65535 mounts the
  // cast wraps to 0, which is skipped, and the next id is 1.
  do id = static_cast<uint16_t>(mount_counter.fetch_add(1) + 1);
  while (id == 0);  // 0 marks an unset cursor or file
  return id;
}

// Callers mask with (n - 1) to find a sector's place within its cluster, which is only correct for
// powers of two.
bool is_power_of_two(uint32_t n) { return n != 0 && (n & (n - 1)) == 0; }

}  // namespace

void fat_fs_c::attach(fat_sector_source_i& source, const fat_location_s& location) {
  source_ = &source;
  location_ = location;
  type = not_mounted;
  window_sector_ = 0;
}

int fat_fs_c::move_window(uint64_t sector) {
  // Sector 0 doubles as the "none" mark, so a request for it returns fat_ok and leaves the window
  // as it is.
  if (sector == 0 || sector == window_sector_) return fat_ok;
  if (source_->read(window_, sector, 1) != 0) {
    window_sector_ = 0;
    return fat_disk_error;
  }
  window_sector_ = sector;
  return fat_ok;
}

int fat_fs_c::read_sectors(void* destination, uint64_t sector, uint32_t count) {
  return source_->read(destination, sector, count) == 0 ? fat_ok : fat_disk_error;
}

uint64_t fat_fs_c::copy_sectors(int out_fd, uint64_t sector, uint32_t count) {
  return source_->copy(out_fd, sector, count);
}

// Reads a candidate boot sector straight into the window and says what it holds.
fat_fs_c::boot_e fat_fs_c::check_boot(uint64_t sector) {
  // The read overwrites the window, so the cached sector number is forgotten first, even if the
  // read fails.
  window_sector_ = 0;
  if (source_->read(window_, sector, 1) != 0) return boot_read_failed;
  if (window_[510] != 0x55 || window_[511] != 0xAA) return no_boot;
  if (std::memcmp(window_ + 54, "FAT", 3) == 0 || std::memcmp(window_ + 82, "FAT", 3) == 0) return fat_boot;
  return other_boot;
}

int fat_fs_c::mount_if_needed() {
  if (type != not_mounted) return fat_ok;
  if (source_ == nullptr) return fat_not_ready;
  if (!source_->ready()) return fat_not_ready;
  from_backup = false;
  boot_e boot = check_boot(0);
  uint64_t first_sector = 0;
  // Example: a whole-disk image with sector 0 holding a partition table reads as other_boot, so
  // the boot sector is looked for at the location's start sector, such as 2048.
  if ((location_.partition != 0 && boot == fat_boot) || boot == other_boot) {
    first_sector = location_.start_sector;
    boot = check_boot(first_sector);
  }
  if (boot == boot_read_failed) return fat_disk_error;
  // Only 512-byte sectors are accepted, because the window and every sector count here assume that
  // size.
  if (boot == fat_boot && le16(window_ + 11) == 512 && read_parameters(first_sector) == fat_ok) return fat_ok;
  return mount_backup(first_sector);
}

// The main boot sector is broken: a FAT32 volume keeps a copy within its reserved sectors, which
// names the sector it stands in.
int fat_fs_c::mount_backup(uint64_t first_sector) {
  // Each candidate offset is read into the window by check_boot and must pass the platform's
  // backup test for that offset before its parameters are taken, relative to the same first
  // sector.
  for (uint32_t i = 0; i < platform::fat32_backup_tries; ++i) {
    const uint32_t number = platform::fat32_backup_order(i);
    // A sector that cannot be read holds no backup; the main boot sector said what the volume is not.
    if (check_boot(first_sector + number) != boot_read_failed &&
        platform::is_fat32_backup_at(window_, number) && read_parameters(first_sector) == fat_ok) {
      from_backup = true;
      return fat_ok;
    }
  }
  return fat_not_fat;
}

// Checks the BIOS parameter block of the boot sector in the window and fills the geometry.
int fat_fs_c::read_parameters(uint64_t first_sector) {
  const uint8_t* b = window_;
  const uint32_t per_fat = le16(b + 22) ? le16(b + 22) : le32(b + 36);
  const uint8_t fats = b[16];
  const uint8_t per_cluster = b[13];
  const uint16_t root = le16(b + 17);
  const uint32_t total = le16(b + 19) ? le16(b + 19) : le32(b + 32);
  const uint16_t reserved = le16(b + 14);
  if ((fats != 1 && fats != 2) || !is_power_of_two(per_cluster) || root % 16 != 0 || reserved == 0)
    return fat_not_fat;

  // The root directory holds 16 entries of 32 bytes per sector. Example: 1 reserved sector, 2 FATs
  // of 9 sectors and 224 root entries give 1 + 18 + 14 = 33 system sectors.
  const uint64_t system = reserved + uint64_t{per_fat} * fats + root / 16;
  if (total < system) return fat_not_fat;
  const uint64_t clusters = (total - system) / per_cluster;
  if (clusters == 0) return fat_not_fat;

  // Example: 2880 sectors minus 33 system sectors, at 1 sector per cluster, gives 2847 clusters,
  // which is FAT12.
  const type_e kind = clusters < 4086 ? fat12 : clusters > 0xFFF5 ? fat32 : fat16;
  const uint64_t limit = clusters + 2;
  uint64_t fat_bytes;
  if (kind == fat32) {
    if (root != 0) return fat_not_fat;
    root_cluster = le32(b + 44);
    root_start = 0;
    fat_bytes = limit * 4;
  } else {
    if (root == 0) return fat_not_fat;
    root_start = first_sector + reserved + uint64_t{per_fat} * fats;
    root_cluster = 0;
    // A FAT12 entry takes 1.5 bytes, rounded up for an odd count. Example: limit 2849 gives 4273 +
    // 1 = 4274 bytes, which needs 9 sectors.
    fat_bytes = kind == fat16 ? limit * 2 : limit * 3 / 2 + (limit & 1);
  }
  // The FAT must hold an entry for every cluster, so fat_entry never reads past it.
  if (per_fat < (fat_bytes + 511) / 512) return fat_not_fat;

  sectors_per_fat = per_fat;
  fat_count = fats;
  sectors_per_cluster = per_cluster;
  root_entries = root;
  cluster_limit = static_cast<uint32_t>(limit);
  fat_start = first_sector + reserved;
  data_start = first_sector + system;
  this->first_sector = first_sector;
  // A fresh id makes every file or cursor opened under an earlier mount stale.
  mount_id = next_mount_id();
  type = kind;
  window_sector_ = 0;
  return fat_ok;
}

uint32_t fat_fs_c::fat_entry(uint32_t cluster) {
  if (cluster < 2 || cluster >= cluster_limit) return 1;
  switch (type) {
    case fat12: {
      // A FAT12 entry can straddle two sectors, so the low byte is copied before the window moves
      // on. Example: cluster 341 has offset 511; it is odd, so its value is the upper 12 bits.
      const uint32_t offset = cluster + cluster / 2;
      if (move_window(fat_start + offset / 512) != fat_ok) break;
      const uint32_t low = window_[offset % 512];
      if (move_window(fat_start + (offset + 1) / 512) != fat_ok) break;
      const uint32_t value = low | uint32_t{window_[(offset + 1) % 512]} << 8;
      return cluster & 1 ? value >> 4 : value & 0xFFF;
    }
    case fat16:
      if (move_window(fat_start + cluster / 256) != fat_ok) break;
      return le16(window_ + cluster % 256 * 2);
    case fat32:
      if (move_window(fat_start + cluster / 128) != fat_ok) break;
      return le32(window_ + cluster % 128 * 4) & 0x0FFFFFFF;
    case not_mounted:
      return 1;
  }
  // Reached only through a failed window move, which is reported as a disk error.
  return 0xFFFFFFFF;
}

uint64_t fat_fs_c::cluster_sector(uint32_t cluster) const {
  const uint32_t index = cluster - 2;  // wraps for 0 and 1, so they fail the test below
  // Example: with limit 100, clusters 2 to 99 give index 0 to 97, all below 98.
  if (index >= cluster_limit - 2) return 0;
  return uint64_t{index} * sectors_per_cluster + data_start;
}
