// JPEG XL in its container: the signature box, "ftyp" naming the "jxl " brand, then boxes by their
// sizes: the codestream whole ("jxlc") or in parts ("jxlp", the last one flagged), and metadata
// boxes. The file ends after the last of its boxes once the codestream is complete. A bare
// codestream states no length and is not carved.
#include <cstring>

#include "bytes.h"
#include "walkers.h"

namespace sigscan {
namespace {

bool is_jxl_box(const uint8_t* t) {
  static const char* const types[] = {"jxlc", "jxlp", "jxll", "jxli", "Exif", "xml ",
                                      "jumb", "jbrd", "brob", "free", "skip", "uuid"};
  for (const char* type : types) {
    if (memcmp(t, type, 4) == 0) return true;
  }
  return false;
}

}  // namespace

walk_result walk_jxl(byte_source& s) {
  static const uint8_t signature[12] = {0, 0, 0, 12, 'J', 'X', 'L', ' ', 0x0D, 0x0A, 0x87, 0x0A};
  const uint8_t* p = s.get(0, 12 + 12);
  if (!p || memcmp(p, signature, 12) != 0 || memcmp(p + 16, "ftyp", 4) != 0 || be32(p + 12) < 16 ||
      be32(p + 12) > 256 || memcmp(p + 20, "jxl ", 4) != 0)
    return {};
  uint64_t pos = 12 + be32(p + 12);
  bool complete = false, parts = false;
  for (;;) {
    p = s.get(pos, 8);
    if (!p || !is_jxl_box(p + 4)) break;
    uint64_t size = be32(p), head = 8;
    if (size == 1) {
      const uint8_t* wide = s.get(pos + 8, 8);
      if (!wide) return {};
      size = be64(wide);
      head = 16;
    }
    if (size < head || size > s.limit() - pos) return {};  // 0 (to the end of the file) has no end
    const bool whole = memcmp(p + 4, "jxlc", 4) == 0, part = memcmp(p + 4, "jxlp", 4) == 0;
    if (whole || part) {
      if (complete) return {};
      // The codestream starts with its signature, in "jxlc" or in the first "jxlp".
      const uint8_t* c = s.get(pos + head, part ? 6 : 2);
      if (!c) return {};
      const uint8_t* start = part ? c + 4 : c;
      if (!parts && (start[0] != 0xFF || start[1] != 0x0A)) return {};
      parts |= part;
      complete = whole || (c[0] & 0x80);
    }
    if (!source_holds(s, pos + size)) return {};
    pos += size;
  }
  return complete ? walk_result{pos, nullptr} : walk_result{};
}

}  // namespace sigscan
