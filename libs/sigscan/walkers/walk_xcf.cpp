// GIMP's XCF: the header, the image's properties, then layers and channels, each with its
// properties and a hierarchy of levels whose tiles hold the pixels (raw, run-length or zlib
// coded). Every part is reached by a pointer; the file ends at the end of the part that lies last,
// which for the last tile is found by decoding it.
#include <algorithm>
#include <cstring>
#include <vector>

#include "bytes.h"
#include "walkers.h"

namespace sigscan {
namespace {

constexpr uint32_t tile = 64;
constexpr size_t max_parts = 1 << 16;
constexpr uint32_t max_side = 1 << 18;

struct xcf_reader {
  byte_source& s;
  bool wide = false;  // 64-bit pointers (version 11 on)
  int compression = 0;
  uint64_t end = 0;  // the furthest byte any part reaches
  bool bad = false;
  struct tile_s {
    uint64_t offset, pixels;
    uint32_t bpp;
  };
  std::vector<tile_s> tiles{};
  std::vector<uint64_t> starts{};  // every part's offset

  const uint8_t* at(uint64_t pos, size_t n) {
    const uint8_t* p = s.get(pos, n);
    if (!p)
      bad = true;
    else
      end = std::max(end, pos + n);
    return p;
  }
  uint32_t u32(uint64_t* pos) {
    const uint8_t* p = at(*pos, 4);
    *pos += 4;
    return p ? be32(p) : 0;
  }
  uint64_t pointer(uint64_t* pos) {
    if (!wide) return u32(pos);
    const uint8_t* p = at(*pos, 8);
    *pos += 8;
    return p ? be64(p) : 0;
  }
  // The pointers of a list ending in 0.
  std::vector<uint64_t> pointers(uint64_t* pos) {
    std::vector<uint64_t> out;
    for (uint64_t p; !bad && (p = pointer(pos)) != 0;) {
      if (p < 14 || p >= s.limit() || out.size() >= max_parts) return bad = true, out;
      out.push_back(p);
      starts.push_back(p);
    }
    return out;
  }
  // Properties up to PROP_END; notes the compression (PROP_COMPRESSION, 17).
  void properties(uint64_t* pos) {
    for (size_t n = 0; !bad && n < max_parts; ++n) {
      const uint32_t type = u32(pos), length = u32(pos);
      if (type == 0) return;
      if (length > s.limit() - *pos) return void(bad = true);
      if (type == 17 && length >= 1) {
        const uint8_t* c = at(*pos, 1);
        if (c) compression = *c;
      }
      *pos += length;
      end = std::max(end, *pos);
    }
    bad = true;
  }
  void string(uint64_t* pos) {
    const uint32_t length = u32(pos);
    if (length > 65536) return void(bad = true);
    if (length) at(*pos, length);
    *pos += length;
  }
  void hierarchy(uint64_t pos, uint32_t width, uint32_t height) {
    if (u32(&pos) != width || u32(&pos) != height) return void(bad = true);
    const uint32_t bpp = u32(&pos);
    if (bpp < 1 || bpp > 32) return void(bad = true);
    const std::vector<uint64_t> levels = pointers(&pos);
    for (size_t i = 0; !bad && i < levels.size(); ++i) {
      uint64_t at_level = levels[i];
      const uint32_t w = u32(&at_level), h = u32(&at_level);
      if (i == 0 && (w != width || h != height)) return void(bad = true);
      const std::vector<uint64_t> list = pointers(&at_level);
      if (i == 0 && list.size() != uint64_t{(w + tile - 1) / tile} * ((h + tile - 1) / tile))
        return void(bad = true);
      for (size_t t = 0; t < list.size(); ++t) {
        const uint32_t tw = std::min(tile, w - static_cast<uint32_t>(t % ((w + tile - 1) / tile)) * tile);
        const uint32_t th = std::min(tile, h - static_cast<uint32_t>(t / ((w + tile - 1) / tile)) * tile);
        tiles.push_back({list[t], uint64_t{tw} * th, bpp});
      }
    }
  }
  void drawable(uint64_t pos, bool layer) {
    const uint32_t width = u32(&pos), height = u32(&pos);
    if (layer) u32(&pos);  // its type
    if (width == 0 || height == 0 || width > max_side || height > max_side) return void(bad = true);
    string(&pos);
    properties(&pos);
    const uint64_t h = pointer(&pos);
    const uint64_t mask = layer ? pointer(&pos) : 0;
    if (bad || h < 14 || h >= s.limit()) return void(bad = true);
    starts.push_back(h);
    hierarchy(h, width, height);
    if (mask) {
      if (mask >= s.limit()) return void(bad = true);
      starts.push_back(mask);
      drawable(mask, false);
    }
  }
  // Where the run-length coded tile at `pos` ends: each channel in turn, `pixels` values each.
  uint64_t run_length_end(uint64_t pos, uint64_t pixels, uint32_t channels) {
    for (uint32_t c = 0; c < channels; ++c) {
      for (uint64_t done = 0; done < pixels;) {
        const uint8_t* op = at(pos, 1);
        if (!op) return 0;
        uint64_t count = 0, literal = 0;
        if (*op <= 126) {
          count = *op + 1u, literal = 1, pos += 1;
        } else if (*op >= 129) {
          count = 256u - *op, literal = count, pos += 1;
        } else {
          const uint8_t* n = at(pos + 1, 2);
          if (!n) return 0;
          count = be16(n);
          literal = *op == 127 ? 1 : count;
          pos += 3;
        }
        if (count == 0 || done + count > pixels || !at(pos, static_cast<size_t>(literal))) return 0;
        pos += literal;
        done += count;
      }
    }
    return pos;
  }
  // Where the tile ends, by its coding; 0 when it does not decode to its pixels.
  uint64_t tile_end(const tile_s& t) {
    if (compression == 0) return at(t.offset + t.pixels * t.bpp - 1, 1) ? t.offset + t.pixels * t.bpp : 0;
    if (compression == 1) return run_length_end(t.offset, t.pixels, t.bpp);
    const uint8_t* z = at(t.offset, 2);  // a zlib stream: header, deflate data, Adler-32
    if (!z || (z[0] & 0x0F) != 8 || (z[0] << 8 | z[1]) % 31 != 0) return 0;
    uint32_t crc = 0;
    uint64_t produced = 0;
    const uint64_t data_end = deflate_end(s, t.offset + 2, &crc, &produced);
    return data_end != UINT64_MAX && produced == t.pixels * t.bpp && at(data_end, 4) ? data_end + 4 : 0;
  }
};

}  // namespace

walk_result walk_xcf(byte_source& s) {
  const uint8_t* h = s.get(0, 14 + 12);
  if (!h || memcmp(h, "gimp xcf ", 9) != 0 || h[13] != 0) return {};
  int version = 0;
  if (memcmp(h + 9, "file", 4) != 0) {
    if (h[9] != 'v' || h[10] < '0' || h[10] > '9' || h[11] < '0' || h[11] > '9' || h[12] < '0' || h[12] > '9')
      return {};
    version = (h[10] - '0') * 100 + (h[11] - '0') * 10 + (h[12] - '0');
  }
  xcf_reader r{s};
  r.wide = version >= 11;
  uint64_t pos = 14;
  const uint32_t width = r.u32(&pos), height = r.u32(&pos), base = r.u32(&pos);
  if (width == 0 || height == 0 || width > max_side || height > max_side || base > 2) return {};
  if (version >= 4) r.u32(&pos);  // precision
  r.properties(&pos);
  const std::vector<uint64_t> layers = r.pointers(&pos), channels = r.pointers(&pos);
  if (r.bad || r.compression > 2) return {};
  for (uint64_t l : layers) {
    if (!r.bad) r.drawable(l, true);
  }
  for (uint64_t c : channels) {
    if (!r.bad) r.drawable(c, false);
  }
  if (r.bad || r.tiles.empty()) return {};
  // Every part's end is known but that of the tile lying last, found by decoding it.
  const auto last = std::max_element(r.tiles.begin(), r.tiles.end(),
                                     [](const auto& a, const auto& b) { return a.offset < b.offset; });
  const uint64_t tile_end = r.tile_end(*last);
  if (r.bad || tile_end == 0) return {};
  const uint64_t end = std::max(r.end, tile_end);
  return source_holds(s, end) ? walk_result{end, nullptr} : walk_result{};
}

}  // namespace sigscan
