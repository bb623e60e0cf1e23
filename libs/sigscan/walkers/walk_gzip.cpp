// gzip: the header, the deflate stream (inflated to find where it ends) and the trailer, whose
// CRC-32 and length must match what was inflated.
#include <zlib.h>

#include <vector>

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

  z_stream z{};
  if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return {};
  std::vector<uint8_t> out(1 << 16);
  uint32_t crc = crc32(0, nullptr, 0);
  uint64_t produced = 0;
  int rc = Z_OK;
  while (rc == Z_OK) {
    size_t got = 0;
    const uint8_t* in = s.view(pos, byte_source::max_get, &got);
    if (!in) break;
    z.next_in = const_cast<Bytef*>(in);
    z.avail_in = static_cast<uInt>(got);
    while (rc == Z_OK && z.avail_in > 0) {
      z.next_out = out.data();
      z.avail_out = static_cast<uInt>(out.size());
      rc = inflate(&z, Z_NO_FLUSH);
      size_t made = out.size() - z.avail_out;
      crc = crc32(crc, out.data(), static_cast<uInt>(made));
      produced += made;
      if (rc == Z_BUF_ERROR && made > 0) rc = Z_OK;
    }
    pos += got - z.avail_in;
  }
  inflateEnd(&z);
  if (rc != Z_STREAM_END) return {};
  const uint8_t* t = s.get(pos, 8);
  if (!t || le32(t) != crc || le32(t + 4) != static_cast<uint32_t>(produced)) return {};
  return {pos + 8, nullptr};
}

}  // namespace sigscan
