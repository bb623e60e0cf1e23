// gzip: the header, the deflate stream (inflated to find where it ends) and the trailer, whose
// CRC-32 and length must match what was inflated.
#include "bytes.h"
#include "walkers.h"

namespace sigscan {
namespace {

// Skips a NUL-terminated header field; UINT64_MAX when it runs out.
uint64_t skip_string(byte_source& s, uint64_t pos) {
  for (uint64_t limit = pos + 65536; pos < limit; ++pos) {
    const uint8_t* c = s.get(pos, 1);
    if (!c) return UINT64_MAX;
    if (*c == 0) return pos + 1;
  }
  return UINT64_MAX;
}

}  // namespace

walk_result walk_gzip(byte_source& s) {
  const uint8_t* h = s.get(0, 10);
  if (!h || h[0] != 0x1F || h[1] != 0x8B || h[2] != 8 || (h[3] & 0xE0)) return {};
  uint8_t flags = h[3];
  uint64_t pos = 10;
  if (flags & 4) {
    const uint8_t* x = s.get(pos, 2);
    if (!x) return {};
    pos += 2u + le16(x);
  }
  if (flags & 8) pos = skip_string(s, pos);
  if (pos != UINT64_MAX && (flags & 16)) pos = skip_string(s, pos);
  if (pos == UINT64_MAX) return {};
  if (flags & 2) pos += 2;

  uint32_t crc = 0;
  uint64_t produced = 0;
  pos = deflate_end(s, pos, &crc, &produced);
  if (pos == UINT64_MAX) return {};
  const uint8_t* t = s.get(pos, 8);
  if (!t || le32(t) != crc || le32(t + 4) != static_cast<uint32_t>(produced)) return {};
  return {pos + 8, nullptr};
}

}  // namespace sigscan
