// PNG: the signature, then chunks (length, type, data, CRC) from IHDR to IEND.
#include <zlib.h>

#include <cstring>

#include "bytes.h"
#include "walkers.h"

namespace sigscan {
namespace {

bool is_chunk_type(const uint8_t* t) {
  for (int i = 0; i < 4; ++i) {
    uint8_t c = t[i] | 0x20;
    if (c < 'a' || c > 'z') return false;
  }
  return true;
}

}  // namespace

walk_result walk_png(byte_source& s) {
  static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  const uint8_t* p = s.get(0, 8 + 8 + 13 + 4);
  if (!p || memcmp(p, signature, 8) != 0) return {};
  // The first chunk is IHDR, 13 bytes, with a correct CRC: a cheap, strong check of the header.
  if (be32(p + 8) != 13 || memcmp(p + 12, "IHDR", 4) != 0) return {};
  if (crc32(0, p + 12, 17) != be32(p + 29)) return {};
  uint64_t pos = 8;
  for (;;) {
    p = s.get(pos, 8);
    if (!p) return {};
    uint32_t length = be32(p);
    if (length > 0x7FFFFFFFu || !is_chunk_type(p + 4)) return {};
    bool end = memcmp(p + 4, "IEND", 4) == 0;
    pos += 12ull + length;
    if (end) return source_holds(s, pos) ? walk_result{pos, nullptr} : walk_result{};
  }
}

}  // namespace sigscan
