#include "platform/gpt_header.h"

#include <cstdio>
#include <cstring>

#include "platform/crc32.h"
#include "platform/le_bytes.h"

namespace platform {

namespace {

constexpr uint32_t max_entries = 16384;         // 128 is usual; more is not a real disk
constexpr uint64_t max_array_bytes = 4u << 20;  // 4 MiB of entries at most

void put_le64(uint8_t* out, uint64_t value) {
  put_le32(out, static_cast<uint32_t>(value));
  put_le32(out + 4, static_cast<uint32_t>(value >> 32));
}

gpt_header_s parse(const uint8_t* h) {
  gpt_header_s header;
  header.revision = le32(h + 8);
  header.header_size = le32(h + 12);
  header.my_lba = le64(h + 24);
  header.alternate_lba = le64(h + 32);
  header.first_usable = le64(h + 40);
  header.last_usable = le64(h + 48);
  std::memcpy(header.disk_guid, h + 56, 16);
  header.entries_lba = le64(h + 72);
  header.entry_count = le32(h + 80);
  header.entry_size = le32(h + 84);
  header.entries_crc = le32(h + 88);
  return header;
}

// Why the layout the header describes cannot be a GPT of this disk; empty when it can.
std::string layout_problem(const gpt_header_s& h, uint64_t disk_sectors, uint32_t sector_size, uint64_t lba) {
  const bool primary = lba == 1;
  if (primary ? h.alternate_lba >= disk_sectors || h.alternate_lba <= h.last_usable : h.alternate_lba != 1)
    return "its alternate LBA " + std::to_string(h.alternate_lba) + " is not where the other copy belongs";
  if (h.first_usable > h.last_usable || h.last_usable >= disk_sectors)
    return "its usable area does not lie on the disk";
  auto usable = [&h](uint64_t sector) { return sector >= h.first_usable && sector <= h.last_usable; };
  if (usable(0) || usable(lba) || usable(h.alternate_lba)) return "its usable area covers a header";
  if (std::string problem = gpt_array_problem(h, disk_sectors, sector_size); !problem.empty()) return problem;
  const uint64_t array_sectors = h.array_sectors(sector_size);
  const uint64_t array_end = h.entries_lba + array_sectors;  // first sector past the array
  if (h.entries_lba <= h.last_usable && array_end > h.first_usable)
    return "its entry array lies in the usable area";
  if (h.entries_lba <= lba && array_end > lba) return "its entry array covers its header";
  return {};
}

}  // namespace

std::string gpt_array_problem(const gpt_header_s& h, uint64_t disk_sectors, uint32_t sector_size) {
  if (h.entry_size < 128 || h.entry_size % 8 != 0 || h.entry_size > 4096 || h.entry_count > max_entries ||
      h.array_bytes() > max_array_bytes)
    return "it claims " + std::to_string(h.entry_count) + " entries of " + std::to_string(h.entry_size) +
           " bytes";
  const uint64_t array_sectors = h.array_sectors(sector_size);
  if (h.entries_lba < 1 || h.entries_lba >= disk_sectors || array_sectors > disk_sectors - h.entries_lba)
    return "its entry array does not lie on the disk";
  return {};
}

std::string gpt_guid_text(const uint8_t* g) {
  char text[40];
  std::snprintf(text, sizeof text, "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", le32(g), le16(g + 4),
                le16(g + 6), g[8], g[9], g[10], g[11], g[12], g[13], g[14], g[15]);
  return text;
}

gpt_copy_s read_gpt_copy(const byte_reader& read, uint64_t disk_sectors, uint32_t sector_size, uint64_t lba) {
  gpt_copy_s copy;
  std::vector<uint8_t> sector(sector_size);
  if (lba >= disk_sectors || !read(lba * sector_size, sector.data(), sector.size())) {
    copy.problem = "its header sector cannot be read";
    return copy;
  }
  if (std::memcmp(sector.data(), "EFI PART", 8) != 0) {
    copy.problem = "no header";
    return copy;
  }
  copy.found = true;
  copy.header = parse(sector.data());
  const gpt_header_s& h = copy.header;
  if (h.header_size < 92 || h.header_size > sector_size) {
    copy.problem = "its header size is " + std::to_string(h.header_size);
    return copy;
  }
  const uint32_t stored_crc = le32(sector.data() + 16);
  std::memset(sector.data() + 16, 0, 4);  // the CRC is computed with its own field zeroed
  if (crc32(sector.data(), h.header_size) != stored_crc) {
    copy.problem = "its header CRC does not match";
    return copy;
  }
  if (h.my_lba != lba) {
    copy.problem = "it says it stands at LBA " + std::to_string(h.my_lba);
    return copy;
  }
  copy.header_sound = true;
  copy.problem = layout_problem(h, disk_sectors, sector_size, lba);
  if (!gpt_array_problem(h, disk_sectors, sector_size).empty()) return copy;  // the layout said why
  std::vector<uint8_t> array(h.array_sectors(sector_size) * sector_size);
  if (!read(h.entries_lba * sector_size, array.data(), array.size())) {
    if (copy.problem.empty()) copy.problem = "its entry array cannot be read";
    return copy;
  }
  array.resize(h.array_bytes());
  copy.array_crc_ok = crc32(array.data(), array.size()) == h.entries_crc;
  copy.entries = std::move(array);
  if (copy.problem.empty() && !copy.array_crc_ok) copy.problem = "its entry array CRC does not match";
  copy.valid = copy.problem.empty();
  return copy;
}

std::vector<uint8_t> gpt_header_sector(const gpt_header_s& h, uint32_t sector_size) {
  std::vector<uint8_t> s(sector_size);
  std::memcpy(s.data(), "EFI PART", 8);
  put_le32(s.data() + 8, h.revision);
  put_le32(s.data() + 12, h.header_size);
  put_le64(s.data() + 24, h.my_lba);
  put_le64(s.data() + 32, h.alternate_lba);
  put_le64(s.data() + 40, h.first_usable);
  put_le64(s.data() + 48, h.last_usable);
  std::memcpy(s.data() + 56, h.disk_guid, 16);
  put_le64(s.data() + 72, h.entries_lba);
  put_le32(s.data() + 80, h.entry_count);
  put_le32(s.data() + 84, h.entry_size);
  put_le32(s.data() + 88, h.entries_crc);
  put_le32(s.data() + 16, crc32(s.data(), h.header_size));
  return s;
}

}  // namespace platform
