// ELF: the end of the last of the section header table, the sections with file contents, the
// program header table and the segments.
#include <algorithm>
#include <cstring>

#include "bytes.h"
#include "walkers.h"

namespace sigscan {
namespace {

// Reads header fields by the file's class and byte order: `wide` for 64-bit (h[4] == 2), `little`
// for little-endian (h[5] == 1). A word is 8 bytes when wide, else 4.
struct elf_reader {
  bool wide, little;
  uint16_t u16(const uint8_t* p) const { return little ? le16(p) : be16(p); }
  uint32_t u32(const uint8_t* p) const { return little ? le32(p) : be32(p); }
  uint64_t word(const uint8_t* p) const { return wide ? (little ? le64(p) : be64(p)) : u32(p); }
};

}  // namespace

walk_result walk_elf(byte_source& s) {
  const uint8_t* h = s.get(0, 64);
  if (!h ||
      memcmp(h,
             "\x7F"
             "ELF",
             4) != 0 ||
      (h[4] != 1 && h[4] != 2) || (h[5] != 1 && h[5] != 2) || h[6] != 1) {
    return {};
  }
  const elf_reader r{h[4] == 2, h[5] == 1};
  // The program and section header table offsets sit at 32 and 40 in a 64-bit header, and at 28
  // and 32 in a 32-bit one.
  uint64_t ph_off = r.word(h + (r.wide ? 32 : 28)), sh_off = r.word(h + (r.wide ? 40 : 32));
  const uint8_t* t = h + (r.wide ? 52 : 40);  // header size, then the two tables' entry sizes and counts
  uint16_t header_size = r.u16(t), ph_size = r.u16(t + 2), ph_count = r.u16(t + 4);
  uint16_t sh_size = r.u16(t + 6), sh_count = r.u16(t + 8);
  // Entry sizes must hold the fields read below, and a file with neither table has nothing to
  // measure.
  if (header_size != (r.wide ? 64 : 52) || (ph_count && ph_size < (r.wide ? 56 : 32)) ||
      (sh_count && sh_size < (r.wide ? 64 : 40)) || (ph_count == 0 && sh_count == 0)) {
    return {};
  }
  const uint64_t limit = s.limit();
  // Each offset and size is checked against the source's limit before it is added to end.
  if (ph_off > limit || sh_off > limit) return {};
  // For example, a 64-bit file with its section table at 10000 and 30 entries of 64 bytes gives an
  // end of at least 11920.
  uint64_t end = std::max<uint64_t>(
      {header_size, ph_off + uint64_t{ph_size} * ph_count, sh_off + uint64_t{sh_size} * sh_count});
  for (uint16_t i = 0; i < ph_count; ++i) {
    const uint8_t* e = s.get(ph_off + uint64_t{ph_size} * i, ph_size);
    if (!e) return {};
    // The segment's file offset and its size in the file.
    uint64_t offset = r.word(e + (r.wide ? 8 : 4)), size = r.word(e + (r.wide ? 32 : 16));
    if (offset > limit || size > limit) return {};
    end = std::max(end, offset + size);
  }
  for (uint16_t i = 0; i < sh_count; ++i) {
    const uint8_t* e = s.get(sh_off + uint64_t{sh_size} * i, sh_size);
    if (!e) return {};
    uint32_t type = r.u32(e + 4);
    // The section's file offset and size sit at 24 and 32 when wide, and at 16 and 20 otherwise.
    uint64_t offset = r.word(e + (r.wide ? 24 : 16)), size = r.word(e + (r.wide ? 32 : 20));
    if (type == 8 || type == 0) continue;  // no file contents (NOBITS, NULL)
    if (offset > limit || size > limit) return {};
    end = std::max(end, offset + size);
  }
  // The end is the furthest byte that the header, any table, segment or section claims, and the
  // file counts only if the source holds all of it.
  return source_holds(s, end) ? walk_result{end, nullptr} : walk_result{};
}

}  // namespace sigscan
