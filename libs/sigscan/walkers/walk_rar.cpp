// RAR 4 and RAR 5: the chain of blocks (each with its header size and data size) up to the
// end-of-archive block.
#include <cstring>

#include "bytes.h"
#include "walkers.h"

namespace sigscan {
namespace {

// A RAR 5 variable-length number at *pos; false when it runs out or is too long.
bool read_vint(byte_source& s, uint64_t* pos, uint64_t* value) {
  *value = 0;
  for (int shift = 0; shift < 64; shift += 7) {
    const uint8_t* b = s.get((*pos)++, 1);
    if (!b) return false;
    *value |= static_cast<uint64_t>(*b & 0x7F) << shift;
    if (!(*b & 0x80)) return true;
  }
  return false;
}

walk_result walk_rar4(byte_source& s) {
  uint64_t pos = 7;
  for (int blocks = 0;; ++blocks) {
    const uint8_t* b = s.get(pos, 7);
    if (!b || b[2] < 0x72 || b[2] > 0x7B) return {};
    uint8_t type = b[2];
    uint16_t flags = le16(b + 3), size = le16(b + 5);
    if (size < 7 || (blocks == 0 && type != 0x73)) return {};
    uint64_t data = 0;
    if (flags & 0x8000) {
      const uint8_t* add = s.get(pos + 7, 4);
      if (!add || size < 11) return {};
      data = le32(add);
      if (type == 0x74 && (flags & 0x100)) {  // a large file keeps the high 32 bits further on
        const uint8_t* high = s.get(pos + 32, 4);
        if (!high) return {};
        data |= static_cast<uint64_t>(le32(high)) << 32;
      }
    }
    // No block is larger than the source; a 64-bit size that is would wrap the position round.
    if (data > s.limit()) return {};
    pos += size + data;
    if (type == 0x7B) return source_holds(s, pos) ? walk_result{pos, nullptr} : walk_result{};
  }
}

walk_result walk_rar5(byte_source& s) {
  uint64_t pos = 8;
  for (int blocks = 0;; ++blocks) {
    uint64_t at = pos + 4, header_size = 0, type = 0, flags = 0, extra = 0, data = 0;
    if (!read_vint(s, &at, &header_size) || header_size == 0 || header_size > 2 * 1024 * 1024) return {};
    uint64_t body = at;
    if (!read_vint(s, &at, &type) || !read_vint(s, &at, &flags)) return {};
    if ((flags & 1) && !read_vint(s, &at, &extra)) return {};
    if ((flags & 2) && !read_vint(s, &at, &data)) return {};
    if (type < 1 || type > 5 || (blocks == 0 && type != 1) || data > s.limit()) return {};
    pos = body + header_size + data;
    if (type == 5) return source_holds(s, pos) ? walk_result{pos, nullptr} : walk_result{};
  }
}

}  // namespace

walk_result walk_rar(byte_source& s) {
  const uint8_t* h = s.get(0, 8);
  if (!h || memcmp(h, "Rar!\x1A\x07", 6) != 0) return {};
  if (h[6] == 0) return walk_rar4(s);
  if (h[6] == 1 && h[7] == 0) return walk_rar5(s);
  return {};
}

}  // namespace sigscan
