// FLAC: the metadata blocks, then audio frames. Frames carry no length: the next frame is found by
// its sync code, and taken only when its header's CRC-8 holds and its frame (or sample) number is
// the one that follows; the stream's first frame is number 0. The last frame, the one that reaches
// the sample count of the stream information, ends where its CRC-16 over everything from its
// header comes out right. So only the bytes of that frame are summed, the others merely searched
// for the sync code.
#include <algorithm>
#include <cstring>

#include "bytes.h"
#include "walkers.h"

namespace sigscan {
namespace {

// Frames are searched for no further than this when the stream information gives no maximum.
constexpr uint64_t max_frame_search = 16 << 20;

uint8_t crc8(const uint8_t* p, size_t n) {
  uint8_t crc = 0;
  for (size_t i = 0; i < n; ++i) {
    crc ^= p[i];
    for (int k = 0; k < 8; ++k)
      crc = (crc & 0x80) ? static_cast<uint8_t>((crc << 1) ^ 0x07) : static_cast<uint8_t>(crc << 1);
  }
  return crc;
}

struct crc16_table {
  uint16_t t[256];
  crc16_table() {
    for (uint32_t i = 0; i < 256; ++i) {
      uint16_t r = static_cast<uint16_t>(i << 8);
      for (int k = 0; k < 8; ++k)
        r = (r & 0x8000) ? static_cast<uint16_t>((r << 1) ^ 0x8005) : static_cast<uint16_t>(r << 1);
      t[i] = r;
    }
  }
};

struct frame_header {
  uint32_t samples = 0;
  uint64_t number = 0;    // frame number, or sample number in a variable-blocksize stream
  bool variable = false;  // blocking strategy
};

// Parses a frame header at `p` (16 bytes at hand); false unless it is valid and its CRC-8 holds.
bool parse_frame(const uint8_t* p, frame_header* out) {
  if (p[0] != 0xFF || (p[1] & 0xFE) != 0xF8 || (p[3] & 1)) return false;
  const uint8_t size_code = p[2] >> 4, rate_code = p[2] & 0x0F, channels = p[3] >> 4, bits = (p[3] >> 1) & 7;
  if (size_code == 0 || rate_code == 15 || channels > 10 || bits == 3 || bits == 7) return false;
  // The frame or sample number, UTF-8 style: 1 to 7 bytes.
  size_t pos = 4;
  int extra = 0;
  uint64_t number = p[pos];
  if (p[pos] >= 0xC0) {
    extra = p[pos] >= 0xFE   ? 6
            : p[pos] >= 0xFC ? 5
            : p[pos] >= 0xF8 ? 4
            : p[pos] >= 0xF0 ? 3
            : p[pos] >= 0xE0 ? 2
                             : 1;
    number = p[pos] & (0x3F >> extra);
  } else if (p[pos] >= 0x80) {
    return false;
  }
  for (int i = 1; i <= extra; ++i) {
    if ((p[pos + i] & 0xC0) != 0x80) return false;
    number = number << 6 | (p[pos + i] & 0x3F);
  }
  pos += 1 + extra;
  uint32_t samples = 0;
  if (size_code == 1)
    samples = 192;
  else if (size_code <= 5)
    samples = 576u << (size_code - 2);
  else if (size_code == 6)
    samples = p[pos++] + 1u;
  else if (size_code == 7)
    samples = be16(p + pos) + 1u, pos += 2;
  else
    samples = 256u << (size_code - 8);
  if (rate_code == 12)
    pos += 1;
  else if (rate_code == 13 || rate_code == 14)
    pos += 2;
  if (crc8(p, pos) != p[pos]) return false;
  *out = {samples, number, (p[1] & 1) != 0};
  return true;
}

// The first offset in [from, to) where a frame with the given number and strategy starts, or
// UINT64_MAX.
uint64_t find_frame(byte_source& s, uint64_t from, uint64_t to, uint64_t number, bool variable) {
  const uint8_t second = variable ? 0xF9 : 0xF8;
  while (from < to) {
    size_t got = 0;
    const uint8_t* p =
        s.view(from, static_cast<size_t>(std::min<uint64_t>(byte_source::max_get, to - from)), &got);
    if (!p) return UINT64_MAX;
    const uint8_t* sync = static_cast<const uint8_t*>(memchr(p, 0xFF, got));
    if (!sync) {
      from += got;
      continue;
    }
    const uint64_t at = from + static_cast<uint64_t>(sync - p);
    // `p` is not used past here: the read below may move the source's window.
    const uint8_t* h = s.get(at, 16);
    frame_header f;
    if (h && h[1] == second && parse_frame(h, &f) && f.number == number) return at;
    from = at + 1;
  }
  return UINT64_MAX;
}

// The end of the frame at `pos`: where the CRC-16 over its bytes comes out right, or UINT64_MAX.
uint64_t frame_end(byte_source& s, uint64_t pos, uint64_t to) {
  static const crc16_table crc;
  uint16_t sum = 0;
  for (uint64_t at = pos; at < to;) {
    size_t got = 0;
    const uint8_t* p =
        s.view(at, static_cast<size_t>(std::min<uint64_t>(byte_source::max_get, to - at)), &got);
    if (!p) return UINT64_MAX;
    for (size_t i = 0; i < got; ++i) {
      sum = static_cast<uint16_t>((sum << 8) ^ crc.t[(sum >> 8) ^ p[i]]);
      if (sum == 0 && at + i + 1 >= pos + 6) return at + i + 1;
    }
    at += got;
  }
  return UINT64_MAX;
}

}  // namespace

walk_result walk_flac(byte_source& s) {
  const uint8_t* p = s.get(0, 42);
  if (!p || memcmp(p, "fLaC", 4) != 0 || (p[4] & 0x7F) != 0 || be32(p + 4) << 8 >> 8 != 34) return {};
  const uint64_t total = (static_cast<uint64_t>(p[21] & 0x0F) << 32) | be32(p + 22);
  const uint64_t min_frame = be32(p + 11) & 0xFFFFFF, max_frame = be32(p + 14) & 0xFFFFFF;
  if (total == 0) return {};
  uint64_t pos = 4;
  for (int blocks = 0;; ++blocks) {
    p = s.get(pos, 4);
    if (!p || (p[0] & 0x7F) == 127 || blocks > 100000) return {};
    pos += 4 + (be32(p) & 0xFFFFFF);
    if (p[0] & 0x80) break;
  }
  const uint64_t reach = max_frame ? max_frame + 1 : max_frame_search;  // from a frame's start to the next
  frame_header h;
  p = s.get(pos, 16);
  if (!p || !parse_frame(p, &h) || h.number != 0) return {};
  const bool variable = h.variable;
  uint64_t done = 0, frame = 0;  // samples and frames before the one at `pos`
  for (;;) {
    const uint64_t to = std::min(s.limit(), pos + reach);
    if (done + h.samples >= total) {
      const uint64_t end = frame_end(s, pos, to);
      return end == UINT64_MAX ? walk_result{} : walk_result{end, nullptr};
    }
    done += h.samples;
    ++frame;
    const uint64_t next =
        find_frame(s, pos + std::max<uint64_t>(min_frame, 2), to, variable ? done : frame, variable);
    if (next == UINT64_MAX) return {};
    pos = next;
    p = s.get(pos, 16);
    if (!p || !parse_frame(p, &h)) return {};
  }
}

}  // namespace sigscan
