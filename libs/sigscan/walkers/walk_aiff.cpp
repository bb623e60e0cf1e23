// AIFF and AIFF-C: an IFF "FORM" whose size field covers the file. Its chunks must tile the form
// exactly (each padded to an even length) and include the "COMM" chunk every such file has.
#include <cstring>

#include "bytes.h"
#include "walkers.h"

namespace sigscan {
namespace {

bool is_chunk_id(const uint8_t* p) {
  for (int i = 0; i < 4; ++i) {
    if (p[i] < 0x20 || p[i] > 0x7E) return false;
  }
  return true;
}

}  // namespace

walk_result walk_aiff(byte_source& s) {
  const uint8_t* p = s.get(0, 12);
  if (!p || memcmp(p, "FORM", 4) != 0) return {};
  const bool compressed = memcmp(p + 8, "AIFC", 4) == 0;
  if (!compressed && memcmp(p + 8, "AIFF", 4) != 0) return {};
  const uint64_t end = 8ull + be32(p + 4);
  if (end < 12 + 8 + 18) return {};
  bool common = false;
  uint64_t pos = 12;
  while (pos < end) {
    p = s.get(pos, 8);
    if (!p || !is_chunk_id(p) || end - pos < 8) return {};
    const uint32_t size = be32(p + 4);
    common |= memcmp(p, "COMM", 4) == 0 && size >= 18;
    pos += 8ull + size + (size & 1);
  }
  if (pos != end || !common || !source_holds(s, end)) return {};
  return {end, compressed ? "aifc" : nullptr};
}

}  // namespace sigscan
