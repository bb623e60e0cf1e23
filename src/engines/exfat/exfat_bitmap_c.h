#pragma once
#include <cstdint>
#include <vector>

class exfat_volume_c;
struct exfat_data_s;

// The allocation bitmap: one bit per heap cluster, set while the cluster is in use.
class exfat_bitmap_c {
 public:
  // Reads the bitmap from its clusters (as much of it as can be read). False when none could.
  bool load(exfat_volume_c& volume, const exfat_data_s& data, uint64_t length);
  void clear() { bits_.clear(); }
  // 1 in use, 0 free, -1 unknown (no bitmap or beyond what was read). Clusters outside the heap
  // have nothing to give and count as in use.
  int in_use(uint64_t cluster) const;
  // The place among `count` clusters from `first` of the first one that is not free, with its
  // in_use() in *state; `count` when all are free. Free clusters are passed 64 at a time.
  uint64_t first_not_free(uint64_t first, uint64_t count, int* state) const;

 private:
  std::vector<uint8_t> bits_;
  uint32_t cluster_count_ = 0;
};
