// MP3: an optional ID3v2 tag, then a run of MPEG audio frames of one version, layer and sample
// rate, then an optional ID3v1 tag. Without an ID3v2 tag a longer run is asked for, since a frame
// header is only two fixed bytes.
#include <cstring>

#include "walkers.h"

namespace sigscan {
namespace {

struct frame_info {
  uint32_t length = 0;
  uint8_t kind = 0;  // version, layer and sample rate bits, which stay the same through a file
};

frame_info parse_frame(const uint8_t* h) {
  static const uint16_t bitrates[2][3][15] = {
      {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
       {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
       {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
      {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
       {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
       {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}}};
  static const uint32_t rates[3] = {44100, 48000, 32000};
  if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0) return {};
  int version = (h[1] >> 3) & 3, layer = (h[1] >> 1) & 3, bitrate = h[2] >> 4, rate = (h[2] >> 2) & 3;
  if (version == 1 || layer == 0 || bitrate == 0 || bitrate == 15 || rate == 3) return {};
  bool mpeg1 = version == 3;
  uint32_t sample_rate = rates[rate] >> (mpeg1 ? 0 : version == 2 ? 1 : 2);
  uint32_t kbps = bitrates[mpeg1 ? 0 : 1][3 - layer][bitrate];
  uint32_t padding = (h[2] >> 1) & 1;
  frame_info f;
  if (layer == 3) {
    f.length = (12 * kbps * 1000 / sample_rate + padding) * 4;
  } else {
    uint32_t factor = (layer == 1 && !mpeg1) ? 72 : 144;
    f.length = factor * kbps * 1000 / sample_rate + padding;
  }
  f.kind = static_cast<uint8_t>((h[1] & 0x1E) | (h[2] & 0x0C) << 3);
  return f;
}

}  // namespace

walk_result walk_mp3(byte_source& s) {
  const uint8_t* p = s.get(0, 10);
  if (!p) return {};
  uint64_t pos = 0;
  int needed = 32;
  if (memcmp(p, "ID3", 3) == 0) {
    if (p[3] == 0xFF || ((p[6] | p[7] | p[8] | p[9]) & 0x80)) return {};
    pos = 10 + (static_cast<uint64_t>(p[6]) << 21 | p[7] << 14 | p[8] << 7 | p[9]) + ((p[5] & 0x10) ? 10 : 0);
    needed = 4;
  }
  int frames = 0;
  uint8_t kind = 0;
  for (;;) {
    p = s.get(pos, 4);
    if (!p) break;
    frame_info f = parse_frame(p);
    if (f.length < 24 || (frames > 0 && f.kind != kind) || !source_holds(s, pos + f.length)) break;
    kind = f.kind;
    pos += f.length;
    ++frames;
  }
  if (frames < needed) return {};
  p = s.get(pos, 3);
  if (p && memcmp(p, "TAG", 3) == 0 && source_holds(s, pos + 128)) pos += 128;
  return {pos, nullptr};
}

}  // namespace sigscan
