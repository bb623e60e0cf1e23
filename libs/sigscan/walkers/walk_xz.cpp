// xz: the stream header, its blocks, the index and the stream footer, walked by their sizes. A
// block's compressed data is a run of LZMA2 chunks whose headers state their sizes, so the walk
// reads chunk headers only and never searches: a cut-off file ends the walk where it breaks instead
// of reading on to the size limit.
#include <zlib.h>

#include <cstring>

#include "bytes.h"
#include "walkers.h"

namespace sigscan {
namespace {

constexpr uint64_t fail = UINT64_MAX;

// A multibyte integer of the index and block headers (7 bits a byte, at most 9 bytes).
bool read_varint(byte_source& s, uint64_t& pos, uint64_t* value) {
  *value = 0;
  for (int i = 0; i < 9; ++i) {
    const uint8_t* b = s.get(pos++, 1);
    if (!b) return false;
    *value |= static_cast<uint64_t>(*b & 0x7F) << (7 * i);
    if (!(*b & 0x80)) return i == 0 || *b != 0;
  }
  return false;
}

bool crc_matches(byte_source& s, uint64_t at, size_t length) {
  const uint8_t* p = s.get(at, length + 4);
  return p && crc32(0, p, static_cast<uInt>(length)) == le32(p + length);
}

// The end of the LZMA2 chunks starting at `pos` (past their end marker), or fail.
uint64_t lzma2_end(byte_source& s, uint64_t pos) {
  for (;;) {
    const uint8_t* c = s.get(pos, 1);
    if (!c) return fail;
    if (*c == 0x00) return pos + 1;
    if (*c == 0x01 || *c == 0x02) {  // stored chunk
      const uint8_t* h = s.get(pos + 1, 2);
      if (!h) return fail;
      pos += 3 + uint64_t{be16(h)} + 1;
    } else if (*c >= 0x80) {  // compressed chunk; a properties byte when the state is reset
      const uint8_t* h = s.get(pos + 3, 2);
      if (!h) return fail;
      pos += (*c >= 0xC0 ? 6 : 5) + uint64_t{be16(h)} + 1;
    } else {
      return fail;
    }
  }
}

// The end of the block whose header starts at `pos`, its check included, or fail.
uint64_t block_end(byte_source& s, uint64_t pos, uint64_t check_size) {
  const uint8_t* h = s.get(pos, 2);
  if (!h) return fail;
  const uint64_t header_size = (uint64_t{h[0]} + 1) * 4;
  const uint8_t flags = h[1];
  if ((flags & 0x3C) || !crc_matches(s, pos, static_cast<size_t>(header_size - 4))) return fail;
  uint64_t at = pos + 2, compressed = 0;
  if ((flags & 0x40) && (!read_varint(s, at, &compressed) || compressed == 0)) return fail;
  const uint64_t data = pos + header_size;
  const uint64_t data_end = (flags & 0x40) ? data + compressed : lzma2_end(s, data);
  if (data_end == fail || data_end < data) return fail;
  const uint64_t padded = data_end + (4 - (data_end - pos) % 4) % 4;
  return padded + check_size;
}

// The end of the index starting at `pos` (its CRC-32 included), or fail.
uint64_t index_end(byte_source& s, uint64_t pos) {
  uint64_t at = pos + 1, records = 0, value = 0;
  if (!read_varint(s, at, &records)) return fail;
  for (uint64_t i = 0; i < 2 * records; ++i) {
    if (!read_varint(s, at, &value)) return fail;
  }
  at += (4 - (at - pos) % 4) % 4;
  return crc_matches(s, pos, static_cast<size_t>(at - pos)) ? at + 4 : fail;
}

}  // namespace

walk_result walk_xz(byte_source& s) {
  static const uint8_t magic[6] = {0xFD, '7', 'z', 'X', 'Z', 0x00};
  const uint8_t* h = s.get(0, 12);
  if (!h || memcmp(h, magic, 6) != 0 || crc32(0, h + 6, 2) != le32(h + 8) || h[6] != 0 || h[7] > 0x0F)
    return {};
  const uint8_t flags[2] = {h[6], h[7]};
  static const uint8_t check_sizes[16] = {0, 4, 4, 4, 8, 8, 8, 16, 16, 16, 32, 32, 32, 64, 64, 64};
  const uint64_t check_size = check_sizes[flags[1]];

  uint64_t pos = 12;
  for (;;) {
    const uint8_t* b = s.get(pos, 1);
    if (!b) return {};
    if (*b == 0x00) break;  // the index
    const uint64_t next = block_end(s, pos, check_size);
    if (next == fail || next <= pos) return {};
    pos = next;
  }
  const uint64_t index = pos;
  const uint64_t footer = index_end(s, index);
  if (footer == fail) return {};
  const uint8_t* f = s.get(footer, 12);
  if (!f || memcmp(f + 10, "YZ", 2) != 0 || f[8] != flags[0] || f[9] != flags[1] ||
      crc32(0, f + 4, 6) != le32(f) || (uint64_t{le32(f + 4)} + 1) * 4 != footer - index)
    return {};
  return {footer + 12, nullptr};
}

}  // namespace sigscan
