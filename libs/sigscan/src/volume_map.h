// What the scanned volume's own file system says cannot be file data. On an ext2/3/4 volume the
// superblock copies, group descriptor tables, block and inode bitmaps and inode tables lie at
// fixed places between the data blocks, and a large file is laid out around them: its pieces are
// joined by leaving these places out.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/device.h"
#include "walkers.h"

namespace sigscan {

class volume_map {
 public:
  // Reads the file system at the start of `device`; an empty map when there is none it knows or
  // its structures make no sense.
  static volume_map read(platform::device& device);
  bool empty() const { return reserved_.empty(); }

  // Whether any of [start, start + length) is reserved.
  bool overlaps(uint64_t start, uint64_t length) const;
  // The reserved ranges in [start, start + span), as the gaps of a file starting at `start` that
  // leaves them out.
  std::vector<gap_s> gaps_in(uint64_t start, uint64_t span) const;

  // Adds a reserved byte range (sorted and merged by finish()).
  void reserve(uint64_t start, uint64_t length);
  void finish();

 private:
  std::vector<std::pair<uint64_t, uint64_t>> reserved_;  // (start, end), sorted, apart
};

// The file at `offset` walked by `type` over `run` (its bytes in one run from there), on a volume
// with a map with the reserved places left out: a file laid out around them is reported with
// those gaps.
walk_result walk_on_volume(const struct file_type& type, byte_source& run, const volume_map& map,
                           uint64_t offset);

}  // namespace sigscan
