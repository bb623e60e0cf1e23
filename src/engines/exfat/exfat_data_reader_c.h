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
  // Copies up to `size` next bytes to `out_fd` inside the kernel where the volume's source can:
  // how many, 0 where it cannot (next() goes on from the same place) or nothing is left.
  int64_t copy_next(int out_fd, size_t size);
  // Whether the runs or the volume ended before the length was read.
  bool ended_early() const { return ended_early_; }
  uint64_t position() const { return position_; }

 private:
  // Where the next bytes lie on the volume and how many of them follow one another there, at
  // most `size`; false once the length is read or the runs end.
  bool next_piece(size_t size, uint64_t* offset, size_t* want);
  // Takes `got` bytes of the piece as read.
  void advance(uint64_t got) { run_position_ += got, position_ += got; }

  exfat_volume_c& volume_;
  const exfat_data_s& data_;
  uint64_t length_;
  uint64_t position_ = 0;
  size_t run_ = 0;             // the run being read
  uint64_t run_position_ = 0;  // bytes of it read
  bool ended_early_ = false;
};
