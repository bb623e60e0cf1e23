// Photoshop document (PSD, and PSB for large ones): the header, then three sections that each
// state their length (colour mode data, image resources, layers and masks), then the merged image,
// whose length follows from the header's dimensions: raw samples, or run-length rows whose byte
// counts lead the data. A merged image compressed with deflate has no stated length: no file.
#include <cstring>

#include "bytes.h"
#include "walkers.h"

namespace sigscan {

walk_result walk_psd(byte_source& s) {
  const uint8_t* h = s.get(0, 26);
  if (!h || memcmp(h, "8BPS", 4) != 0) return {};
  const uint16_t version = be16(h + 4);
  const bool big = version == 2;
  if ((version != 1 && !big) || memcmp(h + 6, "\0\0\0\0\0\0", 6) != 0) return {};
  const uint64_t channels = be16(h + 12), height = be32(h + 14), width = be32(h + 18), depth = be16(h + 22);
  const uint32_t max_side = big ? 300000 : 30000;
  if (channels == 0 || channels > 56 || height == 0 || width == 0 || height > max_side || width > max_side)
    return {};
  if (depth != 1 && depth != 8 && depth != 16 && depth != 32) return {};
  if (be16(h + 24) > 9) return {};  // colour mode
  uint64_t pos = 26;
  for (int section = 0; section < 3; ++section) {
    const bool wide = big && section == 2;  // PSB widens the layer section's length
    const uint8_t* p = s.get(pos, wide ? 8 : 4);
    if (!p) return {};
    const uint64_t length = wide ? be64(p) : be32(p);
    if (length > s.limit()) return {};
    pos += (wide ? 8 : 4) + length;
  }
  if (pos > s.limit()) return {};
  const uint8_t* c = s.get(pos, 2);
  if (!c) return {};
  const uint16_t compression = be16(c);
  pos += 2;
  const uint64_t rows = channels * height;
  if (compression == 0) {
    pos += rows * ((width * depth + 7) / 8);
  } else if (compression == 1) {
    // One count per row, 2 bytes each (4 in PSB), read a window at a time.
    const uint64_t count_size = big ? 4 : 2;
    const uint64_t per_get = byte_source::max_get / count_size;
    uint64_t data = 0;
    for (uint64_t row = 0; row < rows;) {
      const uint64_t n = rows - row < per_get ? rows - row : per_get;
      const uint8_t* counts = s.get(pos + row * count_size, static_cast<size_t>(n * count_size));
      if (!counts) return {};
      for (uint64_t i = 0; i < n; ++i) data += big ? be32(counts + i * 4) : be16(counts + i * 2);
      row += n;
    }
    pos += rows * count_size + data;
  } else {
    return {};
  }
  return source_holds(s, pos) ? walk_result{pos, big ? "psb" : nullptr} : walk_result{};
}

}  // namespace sigscan
