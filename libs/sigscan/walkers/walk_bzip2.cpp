// bzip2: the stream header and first block header, then the end-of-stream marker (a 48-bit
// pattern at any bit position) and its 32-bit CRC; the file ends at the byte holding the CRC's
// last bit.
#include <cstring>

#include "walkers.h"

namespace sigscan {

walk_result walk_bzip2(byte_source& s) {
  static const uint8_t block_magic[6] = {0x31, 0x41, 0x59, 0x26, 0x53, 0x59};
  const uint8_t* h = s.get(0, 10);
  if (!h || memcmp(h, "BZh", 3) != 0 || h[3] < '1' || h[3] > '9' || memcmp(h + 4, block_magic, 6) != 0)
    return {};
  constexpr uint64_t end_magic = 0x177245385090ull, mask = (1ull << 48) - 1;
  uint64_t window = 0, pos = 4;
  for (;;) {
    size_t got = 0;
    const uint8_t* p = s.view(pos, byte_source::max_get, &got);
    if (!p) return {};
    for (size_t i = 0; i < got; ++i) {
      for (int bit = 7; bit >= 0; --bit) {
        window = (window << 1 | ((p[i] >> bit) & 1)) & mask;
        if (window != end_magic) continue;
        // The marker ends at this bit; 32 CRC bits follow, then padding to a whole byte.
        uint64_t bits_done = (pos + i) * 8 + (8 - bit);
        uint64_t end = (bits_done + 32 + 7) / 8;
        return source_holds(s, end) ? walk_result{end, nullptr} : walk_result{};
      }
    }
    pos += got;
  }
}

}  // namespace sigscan
