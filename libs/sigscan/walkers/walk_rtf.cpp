// RTF: the document is one group; it ends at the brace that closes the first one, counting nested
// groups and skipping escaped braces. A NUL byte ends the search: RTF is 7-bit text.
#include <cstring>

#include "walkers.h"

namespace sigscan {

walk_result walk_rtf(byte_source& s) {
  const uint8_t* h = s.get(0, 5);
  if (!h || memcmp(h, "{\\rtf", 5) != 0) return {};
  uint64_t depth = 0, pos = 0;
  bool escaped = false;
  for (;;) {
    size_t got = 0;
    const uint8_t* p = s.view(pos, byte_source::max_get, &got);
    if (!p) return {};
    for (size_t i = 0; i < got; ++i) {
      uint8_t c = p[i];
      if (c == 0) return {};
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '{') {
        ++depth;
      } else if (c == '}') {
        if (depth == 0) return {};
        if (--depth == 0) return {pos + i + 1, nullptr};
      }
    }
    pos += got;
  }
}

}  // namespace sigscan
