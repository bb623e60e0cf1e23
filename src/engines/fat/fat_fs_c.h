#pragma once
#include <cstdint>

class fat_sector_source_i;

// Where a volume lies in its source: its partition number (0 = the whole source) and first
// sector. The program's source is the volume itself, at {0, 0}; an image of a whole disk in
// memory (tests, fuzzing) names the partition it scans.
struct fat_location_s {
  uint8_t partition = 0;
  uint64_t start_sector = 0;
};

// The mounted-volume work area: geometry of one FAT12/16/32 volume and a one-sector window.
// Read-only; not re-entrant (one thread at a time). Cursors and files remember the mount id
// and become stale when the volume is mounted again.
class fat_fs_c {
 public:
  enum type_e : uint8_t { not_mounted = 0, fat12 = 1, fat16 = 2, fat32 = 3 };

  // Takes the volume's place and forgets any mount, so the next open mounts afresh.
  void attach(fat_sector_source_i& source, const fat_location_s& location);
  // Mounts unless mounted: a fat_result_e.
  int mount_if_needed();

  // Loads a sector into the window (nothing to do when it is there already): 0 or fat_disk_error.
  int move_window(uint64_t sector);
  const uint8_t* window() const { return window_; }
  // Reads whole sectors past the window.
  int read_sectors(void* destination, uint64_t sector, uint32_t count);
  // Copies sectors to `out_fd` inside the kernel where the source can; the bytes copied.
  uint64_t copy_sectors(int out_fd, uint64_t sector, uint32_t count);

  // The FAT's next-cluster value: 1 for a cluster out of range, 0xFFFFFFFF on a disk error.
  uint32_t fat_entry(uint32_t cluster);
  // First sector of a cluster, 0 when the cluster is out of range.
  uint64_t cluster_sector(uint32_t cluster) const;

  type_e type = not_mounted;
  uint8_t sectors_per_cluster = 0;
  uint8_t fat_count = 0;
  uint16_t mount_id = 0;
  uint16_t root_entries = 0;   // fixed root size on FAT12/16, 0 on FAT32
  uint32_t cluster_limit = 0;  // data clusters + 2: valid clusters are 2 .. limit - 1
  uint32_t sectors_per_fat = 0;
  uint64_t fat_start = 0;
  uint64_t root_start = 0;    // FAT12/16: the root region's first sector
  uint32_t root_cluster = 0;  // FAT32: the root directory's first cluster
  uint64_t data_start = 0;
  uint64_t first_sector = 0;     // of the volume, where its boot sector is
  bool from_backup = false;      // mounted with the parameters of the FAT32 backup boot sector
  char16_t long_name[256] = {};  // long-name work buffer shared by the cursors of this volume

 private:
  enum boot_e { fat_boot, other_boot, no_boot, boot_read_failed };
  boot_e check_boot(uint64_t sector);
  int read_parameters(uint64_t first_sector);
  int mount_backup(uint64_t first_sector);

  fat_sector_source_i* source_ = nullptr;
  fat_location_s location_;
  uint64_t window_sector_ = 0;  // 0 = none
  uint8_t window_[512] = {};
};
