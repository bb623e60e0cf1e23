// MPEG transport streams (.ts): 188-byte packets, each starting with the sync byte, with a valid
// header and a continuity counter that goes up by one per packet with payload on each stream. The
// stream ends before the first packet that breaks this (or brings a stream not seen in its first
// packets); one that runs to the end of the source may have been cut and is not taken.
#include <array>

#include "walkers.h"

namespace sigscan {
namespace {
constexpr uint64_t packet = 188;
constexpr uint64_t min_packets = 8;
constexpr uint64_t opening = 64;  // packets in which new streams may still appear
}  // namespace

walk_result walk_mpegts(byte_source& s) {
  std::array<int8_t, 8192> counter;
  counter.fill(-1);  // -1: stream not seen; else its last continuity counter
  uint64_t count = 0;
  for (;; ++count) {
    const uint8_t* p = s.get(count * packet, 4);
    if (!p) return {};
    const uint16_t pid = static_cast<uint16_t>((p[1] & 0x1F) << 8 | p[2]);
    const int control = p[3] >> 4 & 3, cc = p[3] & 15;
    bool good = p[0] == 0x47 && !(p[1] & 0x80) && control != 0 && (counter[pid] >= 0 || count < opening);
    if (good && (control & 1) && counter[pid] >= 0)
      good = cc == ((counter[pid] + 1) & 15) || cc == counter[pid];
    if (!good) break;
    if (control & 1)
      counter[pid] = static_cast<int8_t>(cc);
    else if (counter[pid] < 0)
      counter[pid] = static_cast<int8_t>((cc + 15) & 15);
  }
  return count >= min_packets ? walk_result{count * packet, nullptr} : walk_result{};
}

}  // namespace sigscan
