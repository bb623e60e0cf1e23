// RIFF (WAV, AVI, WebP): the outer chunk's size field, checked by walking the chunks inside it,
// which must fill it exactly; a WebP's first chunk holds its image (VP8, VP8L) or names the
// extended layout (VP8X). An AVI larger than one RIFF chunk continues in "AVIX" chunks that follow
// it directly.
#include <cstring>

#include "bytes.h"
#include "walkers.h"

namespace sigscan {
namespace {

bool is_fourcc(const uint8_t* p) {
  for (int i = 0; i < 4; ++i) {
    if (p[i] < 0x20 || p[i] > 0x7E) return false;
  }
  return true;
}

// Whether the chunks from `pos` on end exactly at `end` (the last one may lack its pad byte).
bool chunks_fill(byte_source& s, uint64_t pos, uint64_t end) {
  while (pos + 8 <= end) {
    const uint8_t* c = s.get(pos, 8);
    if (!c || !is_fourcc(c)) return false;
    const uint32_t size = le32(c + 4);
    pos += 8ull + size + (size & 1);
  }
  return pos == end || (pos == end + 1);
}

bool is_webp_image(const uint8_t* chunk) {
  return memcmp(chunk, "VP8 ", 4) == 0 || memcmp(chunk, "VP8L", 4) == 0 || memcmp(chunk, "VP8X", 4) == 0;
}

}  // namespace

walk_result walk_riff(byte_source& s) {
  const uint8_t* p = s.get(0, 16);
  if (!p || memcmp(p, "RIFF", 4) != 0 || !is_fourcc(p + 8) || !is_fourcc(p + 12)) return {};
  uint32_t size = le32(p + 4);
  if (size < 12) return {};
  bool avi = memcmp(p + 8, "AVI ", 4) == 0;
  if (memcmp(p + 8, "WEBP", 4) == 0 && !is_webp_image(p + 12)) return {};
  uint64_t end = 8ull + size + (size & 1);
  if (!source_holds(s, end) || !chunks_fill(s, 12, 8ull + size)) return {};
  while (avi) {
    p = s.get(end, 12);
    if (!p || memcmp(p, "RIFF", 4) != 0 || memcmp(p + 8, "AVIX", 4) != 0) break;
    uint32_t more = le32(p + 4);
    if (!source_holds(s, end + 8 + more)) break;
    end += 8ull + more + (more & 1);
  }
  return {end, nullptr};
}

}  // namespace sigscan
