#pragma once
#include <cstddef>
#include <cstdint>

#include "engines/exfat/exfat_data_runs.h"

class exfat_volume_c;

// Reads the first `length` bytes of data lying in runs of clusters, piece by piece, in order.
class exfat_data_reader_c {
 public:
  exfat_data_reader_c(exfat_volume_c& volume, const exfat_data_s& data, uint64_t length)
      : volume_(volume), data_(data), length_(length) {}
  // Places the next bytes in `buffer`: how many (0 once the length is read or the data ends
  // early), or -1 when the source failed.
  int64_t next(uint8_t* buffer, size_t size);
  // Whether the runs or the volume ended before the length was read.
  bool ended_early() const { return ended_early_; }
  uint64_t position() const { return position_; }

 private:
  exfat_volume_c& volume_;
  const exfat_data_s& data_;
  uint64_t length_;
  uint64_t position_ = 0;
  size_t run_ = 0;             // the run being read
  uint64_t run_position_ = 0;  // bytes of it read
  bool ended_early_ = false;
};
