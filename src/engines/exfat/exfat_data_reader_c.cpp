#include "engines/exfat/exfat_data_reader_c.h"

#include <algorithm>

#include "engines/exfat/exfat_volume_c.h"

bool exfat_data_reader_c::next_piece(size_t size, uint64_t* offset, size_t* want) {
  const exfat_geometry_s& g = volume_.geometry();
  while (position_ < length_ && run_ < data_.runs.size()) {
    const exfat_run_s& run = data_.runs[run_];
    const uint64_t run_bytes = uint64_t{run.count} * g.cluster_bytes();
    if (run_position_ >= run_bytes) {
      ++run_;
      run_position_ = 0;
      continue;
    }
    *want = static_cast<size_t>(std::min<uint64_t>({size, run_bytes - run_position_, length_ - position_}));
    *offset = g.cluster_offset(run.first) + run_position_;
    return true;
  }
  return false;
}

int64_t exfat_data_reader_c::next(uint8_t* buffer, size_t size) {
  uint64_t offset = 0;
  size_t want = 0;
  if (next_piece(size, &offset, &want)) {
    const int64_t got = volume_.read(offset, buffer, want);
    if (got < 0) return -1;
    if (got > 0) return advance(uint64_t(got)), got;
    // 0: the source ends inside the heap
  }
  if (position_ < length_) ended_early_ = true;
  return 0;
}

int64_t exfat_data_reader_c::copy_next(int out_fd, size_t size) {
  uint64_t offset = 0;
  size_t want = 0;
  if (!next_piece(size, &offset, &want)) return 0;
  const int64_t got = volume_.copy_to(offset, out_fd, want);
  if (got > 0) advance(uint64_t(got));
  return got > 0 ? got : 0;
}
