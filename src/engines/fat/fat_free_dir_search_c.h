#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "engines/fat/fat_dir_probe_c.h"

class fat_fs_c;

// One pass over the FAT: every free cluster whose content reads as directory entries, in cluster
// order. The FAT and runs of free clusters up to 32 KiB are read in large blocks; of a larger
// free cluster only the first sector is read, and the whole cluster only when its first entry
// could belong to a directory.
class fat_free_dir_search_c {
 public:
  struct find_s {
    uint32_t cluster = 0;
    fat_dir_probe_c::result_s probe;
  };

  explicit fat_free_dir_search_c(fat_fs_c& fs);
  // `keep_going(fraction of the FAT done)` is asked before each block; false ends the search
  // with what was found. A FAT that cannot be read ends it too: false then.
  bool run(const std::function<bool(double)>& keep_going, std::vector<find_s>& finds);

  uint64_t free_clusters = 0;
  uint64_t unreadable_clusters = 0;  // free clusters whose first sector could not be read
  uint64_t bytes_read = 0;           // of free clusters

 private:
  uint32_t fat_entry(uint32_t cluster);
  void look_at(uint32_t first, uint32_t end, std::vector<find_s>& finds);

  fat_fs_c& fs_;
  fat_dir_probe_c probe_;
  std::vector<uint8_t> fat_block_, data_block_;
  uint32_t fat_block_sector_ = 0, fat_block_sectors_ = 0;  // FAT sectors held, from the FAT start
  uint32_t fat_sectors_ = 0;                               // FAT sectors the clusters need
};
