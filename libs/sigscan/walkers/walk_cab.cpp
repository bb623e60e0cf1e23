// Microsoft cabinet: the header states the cabinet's size; the data blocks of every folder, walked
// from each folder's first block by their sizes, must end inside it and the last one exactly at it.
#include <algorithm>
#include <cstring>

#include "bytes.h"
#include "walkers.h"

namespace sigscan {

walk_result walk_cab(byte_source& s) {
  const uint8_t* h = s.get(0, 36);
  if (!h || memcmp(h, "MSCF\0\0\0\0", 8) != 0 || le32(h + 12) != 0 || le32(h + 20) != 0) return {};
  const uint32_t size = le32(h + 8), files_at = le32(h + 16);
  const uint16_t folders = le16(h + 26), files = le16(h + 28), flags = le16(h + 30);
  if (h[25] != 1 || h[24] != 3 || folders == 0 || files == 0 || files_at >= size || (flags & ~7u)) return {};
  uint64_t pos = 36;
  uint32_t folder_extra = 0, data_extra = 0;
  if (flags & 4) {  // reserved areas: their sizes, then the header's own
    folder_extra = h[34];
    data_extra = h[35];
    pos += 4 + le16(h + 32);
  }
  for (int name = 0; name < 2 * (((flags & 1) != 0) + ((flags & 2) != 0)); ++name) {  // cabinet, disk
    const uint64_t nul = find_bytes(s, pos, pos + 256, std::string_view("\0", 1));
    if (nul == UINT64_MAX) return {};
    pos = nul + 1;
  }
  uint64_t end = 0;
  for (uint16_t f = 0; f < folders; ++f) {
    const uint8_t* folder = s.get(pos + uint64_t{f} * (8 + folder_extra), 8);
    if (!folder) return {};
    uint64_t at = le32(folder);
    const uint16_t blocks = le16(folder + 4);
    if (at < pos || blocks == 0) return {};
    for (uint16_t b = 0; b < blocks && at < size; ++b) {
      const uint8_t* d = s.get(at, 8);
      if (!d || le16(d + 4) == 0 || le16(d + 4) > 0x8000 + 6144) return {};
      at += 8ull + data_extra + le16(d + 4);
    }
    end = std::max(end, at);
  }
  if (end != size || !source_holds(s, size)) return {};
  return {size, nullptr};
}

}  // namespace sigscan
