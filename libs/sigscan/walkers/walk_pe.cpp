// PE (exe, dll): the file ends after the last of the parts addressed by file offset: the headers,
// each section's raw data, the certificate table (appended after the sections), the debug data the
// debug directory points at, and the COFF symbol table with the string table behind it (kept by
// some linkers, GNU ld among them, after the sections).
#include <algorithm>
#include <cstring>
#include <vector>

#include "bytes.h"
#include "walkers.h"

namespace sigscan {
namespace {

struct section {
  uint32_t address, virtual_size, raw_size, raw_at;
};

// The file offset of a relative virtual address, through the section holding it, or 0.
uint64_t file_offset(const std::vector<section>& sections, uint32_t rva) {
  for (const section& s : sections) {
    const uint32_t span = std::max(s.virtual_size, s.raw_size);
    if (rva >= s.address && rva - s.address < span && rva - s.address < s.raw_size)
      return uint64_t{s.raw_at} + (rva - s.address);
  }
  return 0;
}

}  // namespace

walk_result walk_pe(byte_source& s) {
  const uint8_t* h = s.get(0, 64);
  if (!h || h[0] != 'M' || h[1] != 'Z') return {};
  uint32_t pe = le32(h + 60);
  if (pe < 64 || pe > 0x10000) return {};
  const uint8_t* coff = s.get(pe, 24);
  if (!coff || memcmp(coff, "PE\0\0", 4) != 0) return {};
  const uint16_t count = le16(coff + 6), optional_size = le16(coff + 20), characteristics = le16(coff + 22);
  const uint32_t symbols_at = le32(coff + 12), symbols = le32(coff + 16);
  if (count == 0 || count > 96 || !(characteristics & 0x0002)) return {};  // must be executable
  const uint8_t* o = s.get(pe + 24, optional_size);
  if (!o || optional_size < 96) return {};
  const std::vector<uint8_t> opt(o, o + optional_size);  // later reads move the source's window
  const uint16_t magic = le16(opt.data());
  if (magic != 0x10B && magic != 0x20B) return {};
  uint64_t end = std::max<uint64_t>(le32(opt.data() + 60), pe + 24ull + optional_size + 40ull * count);

  const uint64_t table = pe + 24ull + optional_size;
  const uint8_t* t = s.get(table, 40u * count);
  if (!t) return {};
  std::vector<section> sections;
  for (uint16_t i = 0; i < count; ++i) {
    const uint8_t* sec = t + 40u * i;
    sections.push_back({le32(sec + 12), le32(sec + 8), le32(sec + 16), le32(sec + 20)});
    if (sections.back().raw_size) end = std::max<uint64_t>(end, uint64_t{le32(sec + 20)} + le32(sec + 16));
  }

  // Data directories: 4 is the certificate table (a file offset), 6 the debug directory (an RVA).
  const uint32_t dirs_at = magic == 0x20B ? 112 : 96;
  const uint32_t dir_count = le32(opt.data() + dirs_at - 4);
  auto directory = [&](uint32_t i, uint32_t* at, uint32_t* size) {
    *at = *size = 0;
    if (dir_count <= i || dirs_at + 8 * (i + 1) > optional_size) return false;
    *at = le32(opt.data() + dirs_at + 8 * i);
    *size = le32(opt.data() + dirs_at + 8 * i + 4);
    return *at != 0 && *size != 0;
  };
  uint32_t at = 0, size = 0;
  if (directory(4, &at, &size)) end = std::max<uint64_t>(end, uint64_t{at} + size);
  if (directory(6, &at, &size) && size % 28 == 0 && size <= 28 * 64) {
    const uint64_t debug = file_offset(sections, at);
    const uint8_t* entries = debug ? s.get(debug, size) : nullptr;
    for (uint32_t i = 0; entries && i < size / 28; ++i) {
      const uint8_t* e = entries + 28 * i;
      if (le32(e + 16) && le32(e + 24)) end = std::max<uint64_t>(end, uint64_t{le32(e + 24)} + le32(e + 16));
    }
  }
  if (symbols_at && symbols && symbols < (1u << 26)) {
    const uint64_t strings = uint64_t{symbols_at} + 18ull * symbols;
    const uint8_t* n = s.get(strings, 4);
    if (!n || le32(n) < 4) return {};
    end = std::max<uint64_t>(end, strings + le32(n));
  }
  if (!source_holds(s, end)) return {};
  return {end, (characteristics & 0x2000) ? "dll" : nullptr};
}

}  // namespace sigscan
