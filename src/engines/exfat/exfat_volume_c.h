#pragma once
#include <cstdint>
#include <vector>

#include "engines/exfat/exfat_boot.h"

class exfat_source_i;

// A mounted exFAT volume: its geometry and its first FAT, read through a source. Read-only; one
// thread at a time.
class exfat_volume_c {
 public:
  enum mount_e { mounted, read_failed, not_exfat };
  static constexpr uint32_t fat_end = 0xFFFFFFFF;         // the last cluster of a chain
  static constexpr uint32_t fat_bad = 0xFFFFFFF7;         // a cluster marked bad
  static constexpr uint32_t fat_unreadable = 0xFFFFFFF6;  // not a FAT value: the FAT could not be read

  // Reads the main boot region, or the backup at sector 12 when the main one is not sound.
  mount_e mount(exfat_source_i& source);
  void unmount() { source_ = nullptr; }
  bool is_mounted() const { return source_ != nullptr; }
  bool used_backup_boot() const { return backup_; }
  const exfat_geometry_s& geometry() const { return geometry_; }

  // The first FAT's entry of a heap cluster; fat_unreadable when it cannot be read.
  uint32_t fat_entry(uint32_t cluster);
  // Reads bytes of the volume: the count read (short at the end of the source), -1 on failure.
  int64_t read(uint64_t offset, void* destination, size_t length);
  // Copies bytes of the volume to `out_fd` inside the kernel where the source can: the count.
  int64_t copy_to(uint64_t offset, int out_fd, size_t length);

 private:
  exfat_source_i* source_ = nullptr;
  exfat_geometry_s geometry_;
  bool backup_ = false;
  std::vector<uint8_t> fat_block_;
  uint64_t fat_block_first_ = UINT64_MAX;  // index of the first entry held
};
