// RIFF (WAV, AVI, WebP): the outer chunk's size field. An AVI larger than one RIFF chunk continues
// in "AVIX" chunks that follow it directly.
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

}  // namespace

walk_result walk_riff(byte_source& s) {
  const uint8_t* p = s.get(0, 16);
  if (!p || memcmp(p, "RIFF", 4) != 0 || !is_fourcc(p + 8) || !is_fourcc(p + 12)) return {};
  uint32_t size = le32(p + 4);
  if (size < 12) return {};
  bool avi = memcmp(p + 8, "AVI ", 4) == 0;
  uint64_t end = 8ull + size + (size & 1);
  if (!source_holds(s, end)) return {};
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
