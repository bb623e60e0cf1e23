// The sample index of an MP4/MOV movie ("moov": per track the chunk offsets, samples per chunk and
// sample sizes) and the checks a carved movie must pass against it: every chunk lies inside the
// file's media data, and the samples of H.264/H.265 tracks are whole NAL units, each behind its
// length. Another file's sectors inside the media data break the NAL lengths at once.
#pragma once
#include <cstdint>
#include <vector>

#include "byte_source.h"

namespace sigscan {

struct mp4_track {
  int nal_length = 0;                                 // bytes of a NAL unit's length field; 0: not checked
  std::vector<std::pair<uint64_t, uint64_t>> pieces;  // (offset, size): samples of NAL tracks, else chunks
};

struct mp4_index {
  std::vector<mp4_track> tracks;
  // From the moov box at `at` (`size` bytes) of `s`; false when it cannot be read or makes no sense.
  bool read(byte_source& s, uint64_t at, uint64_t size);

  enum class verdict { whole, outside, broken };
  // Checks the media data in `s` (the file as carved) against the index; `media` lists the
  // (start, end) of its mdat boxes' data. *at: the first byte found wrong.
  verdict check(byte_source& s, const std::vector<std::pair<uint64_t, uint64_t>>& media, uint64_t* at) const;
  struct nal_piece {
    uint64_t offset, size;
    int length;
  };
  // The samples of NAL tracks that end after `from` and start before `to`, by offset.
  std::vector<nal_piece> nal_pieces(uint64_t from, uint64_t to) const;
  // Whether they all check out in `s`.
  static bool pieces_hold(byte_source& s, const std::vector<nal_piece>& pieces);
};

}  // namespace sigscan
