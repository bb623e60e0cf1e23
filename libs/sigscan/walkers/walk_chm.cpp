// Compiled HTML help (.chm): the "ITSF" header points at header section 0, which states the file's
// length, and at the "ITSP" directory, whose length must be its header plus its chunks.
#include <cstring>

#include "bytes.h"
#include "walkers.h"

namespace sigscan {

walk_result walk_chm(byte_source& s) {
  const uint8_t* h = s.get(0, 0x58);
  if (!h || memcmp(h, "ITSF", 4) != 0) return {};
  const uint32_t version = le32(h + 4), header_size = le32(h + 8);
  if ((version != 2 && version != 3) || header_size < 0x58 || header_size > 0x100) return {};
  const uint64_t section0 = le64(h + 0x38), section0_size = le64(h + 0x40);
  const uint64_t directory = le64(h + 0x48), directory_size = le64(h + 0x50);
  if (section0 < header_size || section0_size < 0x18 || directory < header_size) return {};
  const uint8_t* hs0 = s.get(section0, 0x18);
  if (!hs0 || le32(hs0) != 0x1FE) return {};
  const uint64_t length = le64(hs0 + 8);
  const uint8_t* itsp = s.get(directory, 0x54);
  if (!itsp || memcmp(itsp, "ITSP", 4) != 0 || le32(itsp + 8) != 0x54) return {};
  const uint64_t chunk = le32(itsp + 0x10), chunks = le32(itsp + 0x2C);
  if (chunk == 0 || chunk > (1 << 20) || chunks == 0 || chunks > (1 << 20)) return {};
  if (directory_size != 0x54 + chunk * chunks || directory + directory_size > length) return {};
  const uint8_t* first = s.get(directory + 0x54, 4);  // a listing chunk or an index chunk
  if (!first || (memcmp(first, "PMGL", 4) != 0 && memcmp(first, "PMGI", 4) != 0)) return {};
  return source_holds(s, length) ? walk_result{length, nullptr} : walk_result{};
}

}  // namespace sigscan
