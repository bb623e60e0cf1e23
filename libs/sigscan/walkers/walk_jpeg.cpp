// JPEG: marker segments from SOI to EOI, skipping entropy-coded data after each SOS. A thumbnail
// inside an APP segment lies within that segment's length and is passed over with it.
#include <cstring>

#include "bytes.h"
#include "walkers.h"

namespace sigscan {
namespace {

// Offset of the next marker after entropy-coded data starting at `pos`: an 0xFF not followed by a
// stuffed 0x00, a restart marker or fill; UINT64_MAX when the data runs out.
uint64_t skip_entropy_data(byte_source& s, uint64_t pos) {
  for (;;) {
    size_t got = 0;
    const uint8_t* p = s.view(pos, byte_source::max_get, &got);
    if (!p) return UINT64_MAX;
    const auto* ff = static_cast<const uint8_t*>(memchr(p, 0xFF, got));
    if (!ff) {
      pos += got;
      continue;
    }
    pos += static_cast<uint64_t>(ff - p);
    const uint8_t* next = s.get(pos + 1, 1);
    if (!next) return UINT64_MAX;
    if (*next == 0x00 || *next == 0xFF || (*next >= 0xD0 && *next <= 0xD7)) {
      pos += 1;
      continue;
    }
    return pos;
  }
}

}  // namespace

walk_result walk_jpeg(byte_source& s) {
  const uint8_t* p = s.get(0, 4);
  if (!p || p[0] != 0xFF || p[1] != 0xD8 || p[2] != 0xFF) return {};
  bool frame = false, scan = false;
  uint64_t pos = 2;
  for (;;) {
    p = s.get(pos, 2);
    if (!p || p[0] != 0xFF) return {};
    uint8_t marker = p[1];
    if (marker == 0xFF) {  // fill byte before a marker
      pos += 1;
      continue;
    }
    if (marker == 0xD9) return frame && scan ? walk_result{pos + 2, nullptr} : walk_result{};
    if (marker == 0x00 || marker == 0xD8) return {};
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // markers without a length
      pos += 2;
      continue;
    }
    p = s.get(pos + 2, 2);
    if (!p) return {};
    uint16_t length = be16(p);
    if (length < 2) return {};
    if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) frame = true;
    pos += 2u + length;
    if (marker == 0xDA) {
      if (!frame) return {};
      scan = true;
      pos = skip_entropy_data(s, pos);
      if (pos == UINT64_MAX) return {};
    }
  }
}

}  // namespace sigscan
