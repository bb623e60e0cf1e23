/*
 * Presents a split file as one run of bytes over another source. Each file offset is shifted by
 * the gaps before it. The limit is cut by the total gap length.
 */
#include "gapped_source.h"

#include <algorithm>
#include <cstring>

namespace sigscan {

uint64_t gapped_source::limit_of(byte_source& under, const std::vector<gap_s>& gaps) {
  uint64_t skipped = 0;
  for (const gap_s& g : gaps) skipped += g.length;
  return under.limit() > skipped ? under.limit() - skipped : 0;
}

gapped_source::gapped_source(byte_source& under, std::vector<gap_s> gaps)
    : byte_source(nullptr, 0, limit_of(under, gaps)), under_(under), gaps_(std::move(gaps)) {}

uint64_t gapped_source::under_offset(uint64_t offset) const {
  uint64_t shift = 0;
  for (const gap_s& g : gaps_) {
    // A gap whose `at` equals the offset already counts. Example: with gap {at 100, length 50},
    // offset 99 maps to 99 and offset 100 to 150.
    if (offset < g.at) break;
    shift += g.length;
  }
  return offset + shift;
}

// Bytes up to the next gap only: a read that spans one is copied together by fetch.
const uint8_t* gapped_source::at_hand(uint64_t offset, size_t* got) {
  *got = 0;
  uint64_t piece_end = UINT64_MAX;
  for (const gap_s& g : gaps_) {
    if (offset < g.at) {
      piece_end = g.at;
      break;
    }
  }
  // Capping the view at the next gap keeps one view from running into skipped bytes.
  const size_t want = static_cast<size_t>(std::min<uint64_t>(max_get, piece_end - offset));
  return under_.view(under_offset(offset), want, got);
}

int64_t gapped_source::fetch(uint64_t offset, uint8_t* buffer, size_t n) {
  const size_t done = copy_at_hand(offset, buffer, n);
  // Only copies are made, so nothing copied means the data ends here.
  return done ? static_cast<int64_t>(done) : -1;
}

}  // namespace sigscan
