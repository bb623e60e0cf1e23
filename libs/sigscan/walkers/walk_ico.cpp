// Windows icon and cursor (.ico, .cur): a directory of images, each either a BMP info header or a
// PNG; the file ends after the last image's bytes. Images must lie behind the directory and start
// with one of those two headers.
#include <algorithm>
#include <cstring>

#include "bytes.h"
#include "walkers.h"

namespace sigscan {

walk_result walk_ico(byte_source& s) {
  const uint8_t* h = s.get(0, 6);
  if (!h || le16(h) != 0 || (le16(h + 2) != 1 && le16(h + 2) != 2)) return {};
  const bool cursor = le16(h + 2) == 2;
  const uint16_t count = le16(h + 4);
  if (count == 0 || count > 256) return {};
  const uint32_t directory_end = 6 + 16u * count;
  const uint8_t* d = s.get(6, 16u * count);
  if (!d) return {};
  uint64_t end = directory_end;
  uint32_t firsts[256];
  for (uint16_t i = 0; i < count; ++i) {
    const uint8_t* e = d + 16u * i;
    const uint32_t size = le32(e + 8), at = le32(e + 12);
    if (e[3] != 0 || size < 40 || at < directory_end) return {};
    if (!cursor && (le16(e + 4) > 1 || (le16(e + 6) != 0 && le16(e + 6) > 32))) return {};  // planes, bits
    firsts[i] = at;
    end = std::max<uint64_t>(end, uint64_t{at} + size);
  }
  for (uint16_t i = 0; i < count; ++i) {
    const uint8_t* image = s.get(firsts[i], 8);
    if (!image || (le32(image) != 40 && memcmp(image, "\x89PNG\r\n\x1a\n", 8) != 0)) return {};
  }
  if (!source_holds(s, end)) return {};
  return {end, cursor ? "cur" : nullptr};
}

}  // namespace sigscan
