// Ogg: pages with correct checksums, from the first stream's beginning-of-stream page until every
// stream that began has ended.
#include <cstring>
#include <set>

#include "bytes.h"
#include "walkers.h"

namespace sigscan {
namespace {

uint32_t ogg_crc(const uint8_t* p, size_t n) {
  static uint32_t table[256];
  static const bool ready = [] {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t r = i << 24;
      for (int k = 0; k < 8; ++k) r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
      table[i] = r;
    }
    return true;
  }();
  (void)ready;
  uint32_t crc = 0;
  for (size_t i = 0; i < n; ++i) {
    uint8_t byte = (i >= 22 && i < 26) ? 0 : p[i];  // the checksum field counts as zero
    crc = (crc << 8) ^ table[((crc >> 24) ^ byte) & 0xFF];
  }
  return crc;
}

}  // namespace

walk_result walk_ogg(byte_source& s) {
  std::set<uint32_t> open;
  uint64_t pos = 0;
  for (;;) {
    const uint8_t* h = s.get(pos, 27);
    if (!h || memcmp(h, "OggS", 4) != 0 || h[4] != 0) return {};
    uint8_t flags = h[5], segments = h[26];
    uint32_t serial = le32(h + 14);
    const uint8_t* table = s.get(pos + 27, segments);
    if (!table) return {};
    size_t length = 27u + segments;
    for (int i = 0; i < segments; ++i) length += table[i];
    const uint8_t* page = s.get(pos, length);
    if (!page || ogg_crc(page, length) != le32(page + 22)) return {};
    if (flags & 2) open.insert(serial);
    if (!open.count(serial)) return {};  // a page of a stream that never began here
    pos += length;
    if (flags & 4) {
      open.erase(serial);
      if (open.empty()) return {pos, nullptr};
    }
  }
}

}  // namespace sigscan
