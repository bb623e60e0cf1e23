// WOFF and WOFF2 web fonts: the header states the whole file's length.
#include <cstring>

#include "bytes.h"
#include "walkers.h"

namespace sigscan {

walk_result walk_woff(byte_source& s) {
  const uint8_t* h = s.get(0, 16);
  if (!h || (memcmp(h, "wOFF", 4) != 0 && memcmp(h, "wOF2", 4) != 0)) return {};
  uint32_t length = be32(h + 8);
  uint16_t tables = be16(h + 12);
  if (tables == 0 || length < 44u + tables || be16(h + 14) != 0) return {};
  return source_holds(s, length) ? walk_result{length, nullptr} : walk_result{};
}

}  // namespace sigscan
