// xz: the stream header, then the stream footer: "YZ" at a 4-byte boundary whose footer CRC-32
// checks and whose flags repeat the header's.
#include <zlib.h>

#include <cstring>

#include "bytes.h"
#include "walkers.h"

namespace sigscan {

walk_result walk_xz(byte_source& s) {
  static const uint8_t magic[6] = {0xFD, '7', 'z', 'X', 'Z', 0x00};
  const uint8_t* h = s.get(0, 12);
  if (!h || memcmp(h, magic, 6) != 0 || crc32(0, h + 6, 2) != le32(h + 8)) return {};
  const uint8_t flags[2] = {h[6], h[7]};
  for (uint64_t at = 12;;) {
    at = find_bytes(s, at, s.limit(), "YZ");
    if (at == UINT64_MAX) return {};
    if ((at + 2) % 4 == 0 && at >= 22) {
      const uint8_t* f = s.get(at - 10, 12);
      if (f && f[8] == flags[0] && f[9] == flags[1] && crc32(0, f + 4, 6) == le32(f)) return {at + 2, nullptr};
    }
    at += 1;
  }
}

}  // namespace sigscan
