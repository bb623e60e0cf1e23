// BMP: the file header's size field, checked against the pixel data offset and a known DIB header.
#include "bytes.h"
#include "walkers.h"

namespace sigscan {

walk_result walk_bmp(byte_source& s) {
  const uint8_t* p = s.get(0, 30);
  if (!p || p[0] != 'B' || p[1] != 'M') return {};
  uint32_t size = le32(p + 2), data = le32(p + 10), dib = le32(p + 14);
  if (dib != 12 && dib != 40 && dib != 52 && dib != 56 && dib != 64 && dib != 108 && dib != 124) return {};
  if (le32(p + 6) != 0 || data < 14 + dib || data >= size) return {};
  uint16_t planes = dib == 12 ? le16(p + 22) : le16(p + 26);
  uint16_t bits = dib == 12 ? le16(p + 24) : le16(p + 28);
  if (planes != 1 || (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32))
    return {};
  return source_holds(s, size) ? walk_result{size, nullptr} : walk_result{};
}

}  // namespace sigscan
