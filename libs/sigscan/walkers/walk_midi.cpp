// Standard MIDI file: the header chunk, then as many track chunks as it announces.
#include <cstring>

#include "bytes.h"
#include "walkers.h"

namespace sigscan {

walk_result walk_midi(byte_source& s) {
  const uint8_t* h = s.get(0, 14);
  if (!h || memcmp(h, "MThd", 4) != 0 || be32(h + 4) != 6 || be16(h + 8) > 2) return {};
  uint16_t tracks = be16(h + 10);
  if (tracks == 0) return {};
  uint64_t pos = 14;
  for (uint16_t i = 0; i < tracks; ++i) {
    const uint8_t* t = s.get(pos, 8);
    if (!t || memcmp(t, "MTrk", 4) != 0) return {};
    pos += 8ull + be32(t + 4);
  }
  return source_holds(s, pos) ? walk_result{pos, nullptr} : walk_result{};
}

}  // namespace sigscan
