#include "engines/exfat/exfat_data_reader_c.h"

#include <algorithm>

#include "engines/exfat/exfat_volume_c.h"

int64_t exfat_data_reader_c::next(uint8_t* buffer, size_t size) {
  const exfat_geometry_s& g = volume_.geometry();
  while (position_ < length_ && run_ < data_.runs.size()) {
    const exfat_run_s& run = data_.runs[run_];
    const uint64_t run_bytes = uint64_t{run.count} * g.cluster_bytes();
    if (run_position_ >= run_bytes) {
      ++run_;
      run_position_ = 0;
      continue;
    }
    const size_t want =
        static_cast<size_t>(std::min<uint64_t>({size, run_bytes - run_position_, length_ - position_}));
    const int64_t got = volume_.read(g.cluster_offset(run.first) + run_position_, buffer, want);
    if (got < 0) return -1;
    if (got == 0) break;  // the source ends inside the heap
    run_position_ += uint64_t(got);
    position_ += uint64_t(got);
    return got;
  }
  if (position_ < length_) ended_early_ = true;
  return 0;
}
