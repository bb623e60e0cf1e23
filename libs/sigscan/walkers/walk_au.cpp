// Sun/NeXT audio (.au, .snd): a big-endian header naming where the samples start and how many
// bytes they take. A file whose writer left the data size unknown (all ones) has no known end.
#include <cstring>

#include "bytes.h"
#include "walkers.h"

namespace sigscan {

walk_result walk_au(byte_source& s) {
  const uint8_t* p = s.get(0, 24);
  if (!p || memcmp(p, ".snd", 4) != 0) return {};
  const uint32_t data_at = be32(p + 4), size = be32(p + 8), encoding = be32(p + 12);
  const uint32_t rate = be32(p + 16), channels = be32(p + 20);
  if (data_at < 24 || data_at > (1u << 20) || size == 0xFFFFFFFF || size == 0) return {};
  if (encoding == 0 || encoding > 27 || rate == 0 || rate > 1000000 || channels == 0 || channels > 64)
    return {};
  const uint64_t end = uint64_t{data_at} + size;
  return source_holds(s, end) ? walk_result{end, nullptr} : walk_result{};
}

}  // namespace sigscan
