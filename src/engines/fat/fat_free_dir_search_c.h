#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "engines/fat/fat_dir_probe_c.h"

class fat_fs_c;

// One pass over the FAT: every free cluster whose content reads as directory entries, in cluster
// order. Only free clusters are read, as they lie in runs: clusters up to 32 KiB whole, many in
// one read; of a larger one only its first sector, and the whole cluster only when its first
// entry could belong to a directory. The FAT is read in large blocks, twice: first to count the
// free clusters, so that the progress follows the bytes read.
class fat_free_dir_search_c {
 public:
  struct find_s {
    uint32_t cluster = 0;
    fat_dir_probe_c::result_s probe;
  };

  // `block_sectors`: the most sectors one read takes (1 MiB).
  explicit fat_free_dir_search_c(fat_fs_c& fs, uint32_t block_sectors = 2048);
  // `keep_going(fraction done)` is asked before each read, the fraction counting bytes of the FAT
  // and of free clusters; false ends the search with what was found. A FAT that cannot be read
  // ends it too: false then.
  bool run(const std::function<bool(double)>& keep_going, std::vector<find_s>& finds);

  uint64_t free_clusters = 0;
  uint64_t free_bytes = 0;           // of the free clusters
  uint64_t unreadable_clusters = 0;  // free clusters whose first sector could not be read
  uint64_t bytes_read = 0;           // of free clusters

 private:
  uint32_t fat_entry(uint32_t cluster);
  bool count_free();
  bool look_at(uint32_t first, uint32_t end, std::vector<find_s>& finds);
  bool progress();

  fat_fs_c& fs_;
  fat_dir_probe_c probe_;
  const uint32_t block_sectors_;
  std::vector<uint8_t> fat_block_, data_block_;
  uint32_t fat_block_sector_ = 0, fat_block_sectors_ = 0;  // FAT sectors held, from the FAT start
  uint32_t fat_sectors_ = 0;                               // FAT sectors the clusters need
  const std::function<bool(double)>* keep_going_ = nullptr;
  uint64_t work_done_ = 0, work_total_ = 1;  // bytes of the FAT (read twice) and of free clusters
  bool stopped_ = false;                     // keep_going said no
};
