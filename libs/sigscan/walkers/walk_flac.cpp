// FLAC: the metadata blocks, then audio frames. Frames carry no length: each ends where the
// frame's CRC-16 over everything from its header comes out right, at the next valid frame header,
// and the last one where the sample count of the stream information is reached.
#include <cstring>

#include "bytes.h"
#include "walkers.h"

namespace sigscan {
namespace {

uint8_t crc8(const uint8_t* p, size_t n) {
  uint8_t crc = 0;
  for (size_t i = 0; i < n; ++i) {
    crc ^= p[i];
    for (int k = 0; k < 8; ++k) crc = (crc & 0x80) ? static_cast<uint8_t>((crc << 1) ^ 0x07) : static_cast<uint8_t>(crc << 1);
  }
  return crc;
}

struct crc16_table {
  uint16_t t[256];
  crc16_table() {
    for (uint32_t i = 0; i < 256; ++i) {
      uint16_t r = static_cast<uint16_t>(i << 8);
      for (int k = 0; k < 8; ++k) r = (r & 0x8000) ? static_cast<uint16_t>((r << 1) ^ 0x8005) : static_cast<uint16_t>(r << 1);
      t[i] = r;
    }
  }
};

// Block size in samples of a valid frame header at `p` (at least 16 bytes), or 0.
uint32_t frame_samples(const uint8_t* p) {
  if (p[0] != 0xFF || (p[1] & 0xFE) != 0xF8 || (p[3] & 1)) return 0;
  uint8_t size_code = p[2] >> 4, rate_code = p[2] & 0x0F;
  if (size_code == 0 || rate_code == 15 || (p[3] >> 4) > 10 || ((p[3] >> 1) & 7) == 3 || ((p[3] >> 1) & 7) == 7) return 0;
  size_t pos = 4;
  // The frame or sample number, UTF-8 style: 1 to 7 bytes.
  int extra = 0;
  if (p[pos] >= 0xC0) extra = p[pos] >= 0xFE ? 6 : p[pos] >= 0xFC ? 5 : p[pos] >= 0xF8 ? 4 : p[pos] >= 0xF0 ? 3 : p[pos] >= 0xE0 ? 2 : 1;
  else if (p[pos] >= 0x80) return 0;
  for (int i = 1; i <= extra; ++i) {
    if ((p[pos + i] & 0xC0) != 0x80) return 0;
  }
  pos += 1 + extra;
  uint32_t samples = 0;
  if (size_code == 1) samples = 192;
  else if (size_code <= 5) samples = 576u << (size_code - 2);
  else if (size_code == 6) samples = p[pos++] + 1u;
  else if (size_code == 7) samples = be16(p + pos) + 1u, pos += 2;
  else samples = 256u << (size_code - 8);
  if (rate_code == 12) pos += 1;
  else if (rate_code == 13 || rate_code == 14) pos += 2;
  return crc8(p, pos) == p[pos] ? samples : 0;
}

}  // namespace

walk_result walk_flac(byte_source& s) {
  static const crc16_table crc;
  const uint8_t* p = s.get(0, 42);
  if (!p || memcmp(p, "fLaC", 4) != 0 || (p[4] & 0x7F) != 0 || be32(p + 4) << 8 >> 8 != 34) return {};
  const uint64_t total = (static_cast<uint64_t>(p[21] & 0x0F) << 32) | be32(p + 22);
  if (total == 0) return {};
  uint64_t pos = 4;
  for (int blocks = 0;; ++blocks) {
    p = s.get(pos, 4);
    if (!p || (p[0] & 0x7F) == 127 || blocks > 100000) return {};
    pos += 4 + (be32(p) & 0xFFFFFF);
    if (p[0] & 0x80) break;
  }
  uint64_t done = 0;  // samples in the frames before the one at `pos`
  for (;;) {
    p = s.get(pos, 16);
    uint32_t samples = p ? frame_samples(p) : 0;
    if (samples == 0) return {};
    bool last = done + samples >= total;
    uint16_t sum = 0;
    uint64_t at = pos;
    for (;;) {
      size_t got = 0;
      const uint8_t* chunk = s.view(at, byte_source::max_get, &got);
      if (!chunk) return {};
      size_t i = 0;
      bool checksum_ok = false;
      while (i < got && !checksum_ok) {
        sum = static_cast<uint16_t>((sum << 8) ^ crc.t[(sum >> 8) ^ chunk[i++]]);
        checksum_ok = sum == 0 && at + i >= pos + 6;
      }
      at += i;  // `chunk` is not used past here: the reads below may move the source's window
      if (!checksum_ok) continue;
      if (last) return {at, nullptr};
      const uint8_t* next = s.get(at, 16);
      if (next && frame_samples(next)) break;
    }
    done += samples;
    pos = at;
  }
}

}  // namespace sigscan
