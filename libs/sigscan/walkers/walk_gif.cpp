// GIF: header, logical screen and colour table, then extension and image blocks (each a chain of
// sub-blocks) up to the trailer byte.
#include <cstring>

#include "walkers.h"

namespace sigscan {
namespace {

// Skips a chain of sub-blocks starting at `pos`; UINT64_MAX when it runs out.
uint64_t skip_sub_blocks(byte_source& s, uint64_t pos) {
  for (;;) {
    const uint8_t* n = s.get(pos, 1);
    if (!n) return UINT64_MAX;
    pos += 1u + *n;
    if (*n == 0) return pos;
  }
}

uint64_t colour_table_size(uint8_t flags) { return (flags & 0x80) ? 3u << ((flags & 7) + 1) : 0; }

}  // namespace

walk_result walk_gif(byte_source& s) {
  const uint8_t* p = s.get(0, 13);
  if (!p || (memcmp(p, "GIF87a", 6) != 0 && memcmp(p, "GIF89a", 6) != 0)) return {};
  uint64_t pos = 13 + colour_table_size(p[10]);
  bool image = false;
  for (;;) {
    p = s.get(pos, 1);
    if (!p) return {};
    if (*p == 0x3B) return image ? walk_result{pos + 1, nullptr} : walk_result{};
    if (*p == 0x21) {
      pos = skip_sub_blocks(s, pos + 2);
    } else if (*p == 0x2C) {
      p = s.get(pos, 10);
      if (!p) return {};
      pos += 10 + colour_table_size(p[9]);
      const uint8_t* code_size = s.get(pos, 1);
      if (!code_size || *code_size < 1 || *code_size > 11) return {};
      pos = skip_sub_blocks(s, pos + 1);
      image = true;
    } else {
      return {};
    }
    if (pos == UINT64_MAX) return {};
  }
}

}  // namespace sigscan
