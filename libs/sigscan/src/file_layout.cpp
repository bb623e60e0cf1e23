/*
 * Works out again where a carved file's bytes lie on the device, from its offset, size and
 * extension. It reads the file's first sector, then tries each enabled type with a checked
 * structure whose header matches there (or that may begin at any sector). It walks the file
 * through a direct_source that reads the device itself. The first walk whose length and extension
 * equal the given ones decides the layout; with none, the layout stays one unchecked piece.
 */
#include "file_layout.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "header_dispatch.h"

namespace sigscan {
namespace {

constexpr size_t sector = 512;

// A file's bytes read straight from the device, from its first sector on.
class direct_source : public byte_source {
 public:
  direct_source(platform::device& device, uint64_t start, const uint8_t* first, size_t n, uint64_t limit)
      : byte_source(first, n, limit), device_(device), start_(start) {}

 protected:
  int64_t fetch(uint64_t offset, uint8_t* buffer, size_t n) override {
    const int64_t got = device_.read(start_ + offset, buffer, n);
    // A read of zero bytes counts as a failure too, so the walker sees it as the end of the data.
    return got > 0 ? got : -1;
  }

 private:
  platform::device& device_;
  uint64_t start_;
};

// Turns the walk's gaps into device pieces, each gap skipping `length` device bytes after file
// byte `at`. Example: offset 1000, size 300, one gap {at 100, length 50} gives pieces 1000+100 and
// 1150+200.
void set_pieces(const walk_result& r, uint64_t offset, uint64_t size, sc_layout_s* layout) {
  if (r.gaps.size() + 1 > SC_MAX_PIECES) {
    layout->damaged = 1;
    layout->damaged_at = r.gaps.front().at;
    std::snprintf(layout->reason, sizeof layout->reason, "it lies in more pieces than can be joined");
    return;
  }
  uint64_t file_pos = 0, device_pos = offset;
  uint32_t n = 0;
  for (const gap_s& g : r.gaps) {
    layout->piece_offset[n] = device_pos;
    layout->piece_length[n++] = g.at - file_pos;
    device_pos += g.at - file_pos + g.length;
    file_pos = g.at;
  }
  layout->piece_offset[n] = device_pos;
  layout->piece_length[n++] = size - file_pos;
  layout->pieces = n;
}

}  // namespace

void find_layout(const type_table& table, platform::device& device, const volume_map& map,
                 std::string_view extension, uint64_t offset, uint64_t size, sc_layout_s* layout) {
  // Starts from the whole range as one piece, which is what is left when no walk confirms the
  // file.
  std::memset(layout, 0, sizeof *layout);
  layout->pieces = 1;
  layout->piece_offset[0] = offset;
  layout->piece_length[0] = size;
  if (offset >= device.size()) return;
  uint8_t first[sector];
  const int64_t got = device.read(offset, first, sector);
  if (got <= 0) return;
  const size_t n = static_cast<size_t>(got);
  for (const file_type& t : table.types) {
    if (!t.enabled || t.walk == walk_plain) continue;
    bool hit = t.any_sector;
    for (const header_spec& h : t.headers) hit = hit || header_dispatch::matches(h, first, n);
    if (!hit) continue;
    direct_source source(device, offset, first, n, std::min(t.max_size, device.size() - offset));
    const walk_result r = walk_on_volume(t, source, map, offset);
    // A walk that does not reproduce the reported size and extension found a different file, so
    // the next type is tried.
    if (r.length != size || extension != (r.ext ? r.ext : t.ext.c_str())) continue;
    layout->checked = 1;
    if (r.damage) {
      layout->damaged = 1;
      layout->damaged_at = r.damaged_at;
      std::snprintf(layout->reason, sizeof layout->reason, "%s", r.damage);
      return;
    }
    set_pieces(r, offset, size, layout);
    return;
  }
}

}  // namespace sigscan
