// 7z: the start header (checked by its CRC) gives where the end header lies and how long it is.
#include <zlib.h>

#include <cstring>

#include "bytes.h"
#include "walkers.h"

namespace sigscan {

walk_result walk_7z(byte_source& s) {
  static const uint8_t magic[6] = {'7', 'z', 0xBC, 0xAF, 0x27, 0x1C};
  const uint8_t* h = s.get(0, 32);
  if (!h || memcmp(h, magic, 6) != 0 || crc32(0, h + 12, 20) != le32(h + 8)) return {};
  uint64_t offset = le64(h + 12), size = le64(h + 20);
  if (size == 0 || offset > s.limit() || size > s.limit()) return {};
  uint64_t end = 32 + offset + size;
  const uint8_t* next =
      size <= byte_source::max_get ? s.get(32 + offset, static_cast<size_t>(size)) : nullptr;
  if (!next || crc32(0, next, static_cast<uInt>(size)) != le32(h + 28)) return {};
  return {end, nullptr};
}

}  // namespace sigscan
