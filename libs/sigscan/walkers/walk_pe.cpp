// PE (exe, dll): the end of the last section's raw data, or of the certificate table, which is
// appended after the sections and addressed by file offset.
#include <algorithm>
#include <cstring>

#include "bytes.h"
#include "walkers.h"

namespace sigscan {

walk_result walk_pe(byte_source& s) {
  const uint8_t* h = s.get(0, 64);
  if (!h || h[0] != 'M' || h[1] != 'Z') return {};
  uint32_t pe = le32(h + 60);
  if (pe < 64 || pe > 0x10000) return {};
  const uint8_t* coff = s.get(pe, 24);
  if (!coff || memcmp(coff, "PE\0\0", 4) != 0) return {};
  uint16_t sections = le16(coff + 6), optional_size = le16(coff + 20), characteristics = le16(coff + 22);
  if (sections == 0 || sections > 96 || !(characteristics & 0x0002)) return {};  // must be executable
  const uint8_t* opt = s.get(pe + 24, optional_size);
  if (!opt || optional_size < 96) return {};
  uint16_t magic = le16(opt);
  if (magic != 0x10B && magic != 0x20B) return {};
  uint32_t headers_size = le32(opt + 60);
  uint64_t end = std::max<uint64_t>(headers_size, pe + 24ull + optional_size + 40ull * sections);
  // The certificate table (data directory 4) is the one entry that holds a file offset.
  uint32_t dirs_at = magic == 0x20B ? 112 : 96;
  uint32_t dir_count = le32(opt + dirs_at - 4);
  if (dir_count > 4 && dirs_at + 8 * 5u <= optional_size) {
    uint32_t cert_off = le32(opt + dirs_at + 32), cert_size = le32(opt + dirs_at + 36);
    if (cert_off && cert_size) end = std::max<uint64_t>(end, uint64_t{cert_off} + cert_size);
  }
  const uint64_t table = pe + 24ull + optional_size;
  for (uint16_t i = 0; i < sections; ++i) {
    const uint8_t* sec = s.get(table + 40ull * i, 40);
    if (!sec) return {};
    uint32_t raw_size = le32(sec + 16), raw_at = le32(sec + 20);
    if (raw_size) end = std::max<uint64_t>(end, uint64_t{raw_at} + raw_size);
  }
  if (!source_holds(s, end)) return {};
  return {end, (characteristics & 0x2000) ? "dll" : nullptr};
}

}  // namespace sigscan
