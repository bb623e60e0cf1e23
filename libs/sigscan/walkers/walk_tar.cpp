// tar (POSIX ustar and GNU): 512-byte headers, each with its checksum, followed by the member's
// data in whole blocks, up to the two zero blocks that end the archive. Writers pad the archive
// to a whole record (20 blocks by default) with more zero blocks; those are taken along as far as
// they go, up to the record's end.
#include <cstring>

#include "walkers.h"

namespace sigscan {
namespace {

constexpr uint64_t block = 512;
constexpr uint64_t record = 20 * block;

// An octal field (spaces and NULs around the digits), or GNU's base-256 form; false when malformed.
bool number(const uint8_t* p, size_t n, uint64_t* out) {
  uint64_t v = 0;
  if (p[0] & 0x80) {
    if (p[0] != 0x80) return false;  // negative or too large
    for (size_t i = 1; i < n; ++i) {
      if (v >> 56) return false;
      v = v << 8 | p[i];
    }
    *out = v;
    return true;
  }
  size_t i = 0;
  while (i < n && p[i] == ' ') ++i;
  for (; i < n && p[i] >= '0' && p[i] <= '7'; ++i) v = v << 3 | (p[i] - '0');
  for (; i < n; ++i) {
    if (p[i] != ' ' && p[i] != '\0') return false;
  }
  *out = v;
  return true;
}

bool all_zero(const uint8_t* p, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (p[i]) return false;
  }
  return true;
}

// Whether the block is a sound header: the magic and the checksum over it.
bool is_header(const uint8_t* h) {
  if (memcmp(h + 257, "ustar", 5) != 0) return false;
  uint64_t stated = 0;
  if (!number(h + 148, 8, &stated)) return false;
  uint64_t sum = 8 * ' ';
  for (size_t i = 0; i < block; ++i) sum += (i >= 148 && i < 156) ? 0 : h[i];
  return sum == stated;
}

// Bytes of data that follow a header of this type.
bool has_data(uint8_t type) { return !(type >= '1' && type <= '6'); }

}  // namespace

walk_result walk_tar(byte_source& s) {
  uint64_t pos = 0;
  for (;;) {
    const uint8_t* h = s.get(pos, block);
    if (!h) return {};
    if (all_zero(h, block)) break;
    uint64_t size = 0;
    if (!is_header(h) || !number(h + 124, 12, &size)) return {};
    if (!has_data(h[156])) size = 0;
    if (size > s.limit()) return {};
    pos += block + (size + block - 1) / block * block;
  }
  if (pos == 0) return {};
  const uint8_t* second = s.get(pos + block, block);
  if (!second || !all_zero(second, block)) return {};
  uint64_t end = pos + 2 * block;
  const uint64_t padded = (end + record - 1) / record * record;
  while (end < padded) {
    const uint8_t* pad = s.get(end, block);
    if (!pad || !all_zero(pad, block)) break;
    end += block;
  }
  return {end, nullptr};
}

}  // namespace sigscan
