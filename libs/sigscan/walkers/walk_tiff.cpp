// TIFF and the raw camera files built on it (cr2, nef, dng, arw, orf, rw2): the file ends after the
// last byte that any image file directory, entry value, strip, tile or embedded JPEG occupies.
// Directories are followed through their chains and through the sub-directory tags.
#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "bytes.h"
#include "walkers.h"

namespace sigscan {
namespace {

// Bounds on the work of one walk: a crafted file can list the same large arrays of offsets from
// every entry of every directory.
constexpr size_t max_directories = 256;
constexpr uint32_t max_values = 1 << 20;              // in one entry
constexpr uint64_t max_values_read = 4 * max_values;  // in all entries of the walk

struct tiff_walk {
  tiff_walk(byte_source& source, bool little_endian) : s(source), little(little_endian) {}
  byte_source& s;
  bool little;
  uint64_t end = 8;
  const char* ext = nullptr;
  std::vector<uint32_t> pending;
  std::set<uint32_t> queued;  // every directory offset ever pending, so each is walked once
  uint64_t values_left = max_values_read;

  // Queues a directory, unless it has been queued before or enough have been.
  void queue(uint32_t at) {
    if (queued.size() < max_directories && queued.insert(at).second) pending.push_back(at);
  }

  uint16_t u16(const uint8_t* p) const { return little ? le16(p) : be16(p); }
  uint32_t u32(const uint8_t* p) const { return little ? le32(p) : be32(p); }

  static uint32_t type_size(uint16_t type) {
    static const uint8_t sizes[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4};
    return type < sizeof(sizes) ? sizes[type] : 0;
  }

  // The values of a SHORT or LONG entry (inline or at their offset); empty when unreadable.
  std::vector<uint32_t> values(const uint8_t* entry) {
    uint16_t type = u16(entry + 2);
    uint32_t count = u32(entry + 4), size = type_size(type);
    std::vector<uint32_t> out;
    if ((type != 3 && type != 4 && type != 13) || count == 0 || count > max_values || count > values_left)
      return out;
    values_left -= count;
    const uint8_t* v = entry + 8;
    uint8_t copy[4];
    memcpy(copy, v, 4);
    if (uint64_t{count} * size > 4) {
      v = s.get(u32(entry + 8), count * size);
      if (!v) return out;
    } else {
      v = copy;
    }
    for (uint32_t i = 0; i < count; ++i) out.push_back(size == 2 ? u16(v + 2 * i) : u32(v + 4 * i));
    return out;
  }

  void note_data(const std::vector<uint32_t>& offsets, const std::vector<uint32_t>& lengths) {
    for (size_t i = 0; i < offsets.size() && i < lengths.size(); ++i) {
      end = std::max<uint64_t>(end, uint64_t{offsets[i]} + lengths[i]);
    }
  }

  void note_make(const uint8_t* entry) {
    uint32_t count = u32(entry + 4);
    const uint8_t* text = count <= 4 ? entry + 8 : s.get(u32(entry + 8), std::min<uint32_t>(count, 64));
    if (!text) return;
    std::string make(reinterpret_cast<const char*>(text), std::min<uint32_t>(count, 64));
    if (!ext && make.rfind("NIKON", 0) == 0) ext = "nef";
    if (!ext && make.rfind("SONY", 0) == 0) ext = "arw";
  }

  bool directory(uint32_t at) {
    const uint8_t* n = s.get(at, 2);
    if (!n) return false;
    uint16_t count = u16(n);
    if (count == 0 || count > 1000) return false;
    const uint8_t* table = s.get(at, 2 + 12u * count + 4);
    if (!table) return false;
    std::vector<uint8_t> entries(table + 2, table + 2 + 12u * count);  // later reads move the window
    uint32_t next = u32(table + 2 + 12u * count);
    end = std::max<uint64_t>(end, uint64_t{at} + 2 + 12u * count + 4);
    std::vector<uint32_t> strips, strip_lengths, tiles, tile_lengths, jpeg, jpeg_length;
    for (uint16_t i = 0; i < count; ++i) {
      const uint8_t* e = entries.data() + 12u * i;
      uint16_t tag = u16(e), type = u16(e + 2);
      uint64_t size = uint64_t{u32(e + 4)} * type_size(type);
      if (size > 4) end = std::max<uint64_t>(end, u32(e + 8) + size);
      switch (tag) {
        case 271:
          note_make(e);
          break;
        case 273:
          strips = values(e);
          break;
        case 279:
          strip_lengths = values(e);
          break;
        case 324:
          tiles = values(e);
          break;
        case 325:
          tile_lengths = values(e);
          break;
        case 513:
          jpeg = values(e);
          break;
        case 514:
          jpeg_length = values(e);
          break;
        case 50706:
          ext = "dng";
          break;
        case 330:
        case 34665:
        case 34853:
        case 40965:
          for (uint32_t sub : values(e)) queue(sub);
          break;
      }
    }
    note_data(strips, strip_lengths);
    note_data(tiles, tile_lengths);
    note_data(jpeg, jpeg_length);
    if (next) queue(next);
    return true;
  }
};

}  // namespace

walk_result walk_tiff(byte_source& s) {
  const uint8_t* h = s.get(0, 16);
  if (!h) return {};
  bool little = h[0] == 'I' && h[1] == 'I';
  if (!little && !(h[0] == 'M' && h[1] == 'M')) return {};
  tiff_walk w(s, little);
  uint16_t magic = w.u16(h + 2);
  if (magic == 0x4F52 || magic == 0x5352)
    w.ext = "orf";
  else if (magic == 0x55)
    w.ext = "rw2";
  else if (magic != 42)
    return {};
  if (magic == 42 && little && h[8] == 'C' && h[9] == 'R') w.ext = "cr2";
  uint32_t first = w.u32(h + 4);
  if (first < 8) return {};
  w.queue(first);
  bool any = false;
  while (!w.pending.empty()) {
    uint32_t at = w.pending.back();
    w.pending.pop_back();
    if (!w.directory(at)) {
      if (!any) return {};  // the first directory must be sound; a broken later one is skipped
      continue;
    }
    any = true;
  }
  return source_holds(s, w.end) ? walk_result{w.end, w.ext} : walk_result{};
}

}  // namespace sigscan
