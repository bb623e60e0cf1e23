// SQLite: page size times page count, both from the database header. The count is trusted only
// when the header says it is current (its "version valid for" number equals the change counter).
#include <cstring>

#include "bytes.h"
#include "walkers.h"

namespace sigscan {

walk_result walk_sqlite(byte_source& s) {
  const uint8_t* h = s.get(0, 100);
  if (!h || memcmp(h, "SQLite format 3", 16) != 0) return {};
  uint32_t page_size = be16(h + 16) == 1 ? 65536 : be16(h + 16);
  if (page_size < 512 || (page_size & (page_size - 1)) != 0) return {};
  if (h[21] != 64 || h[22] != 32 || h[23] != 32) return {};  // fixed payload fractions
  uint32_t pages = be32(h + 28);
  if (pages == 0 || be32(h + 92) != be32(h + 24)) return {};
  uint64_t length = static_cast<uint64_t>(page_size) * pages;
  return source_holds(s, length) ? walk_result{length, nullptr} : walk_result{};
}

}  // namespace sigscan
