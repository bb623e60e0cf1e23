// OLE2 compound files (doc, xls, ppt, msg): the file ends after the highest sector that the
// allocation table (or the table's own sectors) uses. The stream names in the directory tell the
// document types apart.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "bytes.h"
#include "walkers.h"

namespace sigscan {
namespace {

constexpr uint32_t max_regular_sector = 0xFFFFFFFA;
constexpr uint32_t end_of_chain = 0xFFFFFFFE;

// The stream name of a 128-byte directory entry, narrowed to ASCII.
std::string entry_name(const uint8_t* e) {
  std::string name;
  uint16_t bytes = std::min<uint16_t>(le16(e + 64), 64);
  for (uint16_t i = 0; i + 1 < bytes; i += 2) {
    uint16_t c = le16(e + i);
    if (c == 0) break;
    name += c < 0x80 ? static_cast<char>(c) : '?';
  }
  return name;
}

const char* kind_of(const std::string& name) {
  if (name == "WordDocument") return "doc";
  if (name == "Workbook" || name == "Book") return "xls";
  if (name == "PowerPoint Document") return "ppt";
  if (name.rfind("__substg1.0_", 0) == 0) return "msg";
  return nullptr;
}

}  // namespace

walk_result walk_ole2(byte_source& s) {
  static const uint8_t signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  const uint8_t* h = s.get(0, 512);
  if (!h || memcmp(h, signature, 8) != 0 || le16(h + 28) != 0xFFFE) return {};
  uint16_t major = le16(h + 26), shift = le16(h + 30);
  if (!((major == 3 && shift == 9) || (major == 4 && shift == 12)) || le16(h + 32) != 6) return {};
  const uint32_t sector = 1u << shift, per_sector = sector / 4;
  const uint64_t max_sectors = s.limit() / sector;
  uint32_t fat_count = le32(h + 44), first_dir = le32(h + 48), difat_next = le32(h + 68);
  if (fat_count == 0 || fat_count > max_sectors / per_sector + 1) return {};

  // The sectors of the allocation table: 109 in the header, the rest in the DIFAT chain.
  std::vector<uint32_t> fat_sectors;
  uint64_t highest = 0;
  for (uint32_t i = 0; i < 109 && fat_sectors.size() < fat_count; ++i)
    fat_sectors.push_back(le32(h + 76 + 4 * i));
  for (uint64_t hops = 0; fat_sectors.size() < fat_count && difat_next <= max_regular_sector; ++hops) {
    if (hops > max_sectors) return {};
    highest = std::max<uint64_t>(highest, difat_next);
    const uint8_t* d = s.get((difat_next + 1ull) * sector, sector);
    if (!d) return {};
    for (uint32_t i = 0; i + 1 < per_sector && fat_sectors.size() < fat_count; ++i)
      fat_sectors.push_back(le32(d + 4 * i));
    difat_next = le32(d + sector - 4);
  }
  if (fat_sectors.size() < fat_count) return {};

  // Every sector the table marks as used, and the table's own sectors, lie inside the file.
  std::vector<uint32_t> fat;
  fat.reserve(static_cast<size_t>(fat_count) * per_sector);
  for (uint32_t f : fat_sectors) {
    if (f > max_regular_sector) return {};
    highest = std::max<uint64_t>(highest, f);
    const uint8_t* t = s.get((f + 1ull) * sector, sector);
    if (!t) return {};
    for (uint32_t i = 0; i < per_sector; ++i) {
      uint32_t next = le32(t + 4 * i);
      fat.push_back(next);
      if (next != 0xFFFFFFFF) highest = std::max<uint64_t>(highest, fat.size() - 1);
    }
  }
  uint64_t length = (highest + 2) * sector;
  if (!source_holds(s, length)) return {};

  // The directory chain: its first entry is the root; the stream names give the type.
  const char* ext = nullptr;
  uint32_t dir = first_dir;
  for (uint64_t hops = 0; dir <= max_regular_sector && dir < fat.size() && hops <= fat.size(); ++hops) {
    const uint8_t* d = s.get((dir + 1ull) * sector, sector);
    if (!d) return {};
    for (uint32_t e = 0; e < sector / 128; ++e) {
      const uint8_t* entry = d + 128 * e;
      if (hops == 0 && e == 0 && (entry[66] != 5 || entry_name(entry) != "Root Entry")) return {};
      if (!ext) ext = kind_of(entry_name(entry));
    }
    dir = fat[dir];
    if (dir == end_of_chain) break;
  }
  return {length, ext};
}

}  // namespace sigscan
