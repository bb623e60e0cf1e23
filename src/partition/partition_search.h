#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

struct partition_item_s;

// What the partition search reports to, and takes from, whoever runs it.
struct search_control_s {
  std::function<void(const partition_item_s&)> found;  // called once per find, in order
  std::atomic<double>* progress = nullptr;              // fraction of the drive searched
  std::function<bool()> stop_requested;                 // asked before each block read
};

// Walks the drive at `path` block by block for NTFS and FAT32 boot sectors up to `drive_size`
// bytes, jumping over each find. Returns 0, or -1 when the drive cannot be opened (nothing found,
// progress untouched). A stopped search keeps its progress; otherwise progress ends at 1.0.
int search_partitions(const std::string& path, uint64_t drive_size, const search_control_s& control);
