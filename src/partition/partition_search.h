#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

struct partition_item_s;

// What the partition search reports to, and takes from, whoever runs it.
struct search_control_s {
  std::function<void(const partition_item_s&)> found;  // called once per find, in order
  std::atomic<double>* progress = nullptr;             // fraction of the drive searched
  std::function<void()> moved;                         // told after each step of progress
  std::function<bool()> stop_requested;                // asked before each block read
  std::string* error = nullptr;                        // why the search could not start or broke off
};

// Walks the drive at `path` block by block for NTFS, FAT32 and exFAT boot sectors up to `drive_size`
// bytes, jumping over each find. A volume whose boot sector is broken is found by its backup
// (place_backup_find) when no earlier find covers its start. A find whose claimed size runs past the drive's
// end is reported but not jumped over: the search goes on behind its boot sector, so a stale or broken boot
// sector cannot hide the partitions after it. Returns 0 when the search reached the end or was stopped, -1
// when the drive cannot be opened (nothing found, progress untouched), -2 when a read failed before the end
// (the finds so far stay reported); control.error then says why. A stopped search keeps its progress;
// otherwise progress ends at 1.0.
int search_partitions(const std::string& path, uint64_t drive_size, const search_control_s& control);
