// MPEG program streams (MPEG-1 and MPEG-2, .mpg, .vob): pack headers, system headers and PES
// packets, each by its length, from the first pack header to the program end code. A stream
// that stops without its end code has no end that can be told apart from a cut one.
#include "bytes.h"
#include "walkers.h"

namespace sigscan {

walk_result walk_mpeg(byte_source& s) {
  uint64_t pos = 0, packs = 0;
  for (;;) {
    const uint8_t* p = s.get(pos, 6);
    if (!p || p[0] != 0 || p[1] != 0 || p[2] != 1) return {};
    const uint8_t id = p[3];
    if (id == 0xB9) return packs ? walk_result{pos + 4, nullptr} : walk_result{};
    if (id == 0xBA) {
      const uint8_t* h = s.get(pos, 14);
      if (!h) return {};
      if ((h[4] & 0xC4) == 0x44) {  // MPEG-2: marker bits in the clock and rate fields
        if (!(h[6] & 0x04) || !(h[8] & 0x04) || !(h[9] & 0x01) || (h[12] & 0x03) != 0x03) return {};
        pos += 14u + (h[13] & 7);
      } else if ((h[4] & 0xF1) == 0x21) {  // MPEG-1
        if (!(h[6] & 0x01) || !(h[8] & 0x01) || !(h[9] & 0x80) || !(h[11] & 0x01)) return {};
        pos += 12;
      } else {
        return {};
      }
      ++packs;
      continue;
    }
    if (id < 0xBB || packs == 0) return {};  // only system headers and PES packets lie between packs
    pos += 6u + be16(p + 4);
  }
}

}  // namespace sigscan
