#include "platform/partition_table.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>

#include "platform/crc32.h"
#include "platform/device.h"
#include "platform/gpt_header.h"
#include "platform/le_bytes.h"
#include "platform/volume_boot_sector.h"

namespace platform {

namespace {

// Limits against hostile tables: the kernel stops near these too.
constexpr uint32_t max_logical = 251;  // partitions 5..255
constexpr uint8_t gpt_protective = 0xEE;

struct mbr_entry_s {
  uint8_t type;
  uint32_t start;
  uint32_t count;
};

mbr_entry_s mbr_entry(const uint8_t* sector, int slot) {
  const uint8_t* e = sector + 446 + 16 * slot;
  return {e[4], le32(e + 8), le32(e + 12)};
}

// Sector 0 of an unpartitioned FAT, exFAT or NTFS volume also ends in 55 AA; its boot code would
// read as nonsense entries. A table has boot flags 0 or 0x80 only (the kernel's test too).
bool is_partition_sector(const uint8_t* sector) {
  if (!has_boot_signature(sector) || volume_boot_sector_type(sector)) return false;
  for (int slot = 0; slot < 4; ++slot) {
    uint8_t flag = sector[446 + 16 * slot];
    if (flag != 0 && flag != 0x80) return false;
  }
  return true;
}

void note(partition_table_s& table, const std::string& text) {
  if (!table.problem.empty()) table.problem += "; ";
  table.problem += text;
}

class table_reader {
 public:
  table_reader(const byte_reader& read, uint64_t disk_size, uint32_t sector_size)
      : read_(read), disk_size_(disk_size), sector_size_(sector_size) {}

  uint64_t sectors() const { return disk_size_ / sector_size_; }

  // Reads whole sectors; false when they lie (partly) past the end or the read fails.
  bool sectors(uint64_t first, uint64_t count, std::vector<uint8_t>& out) const {
    if (first >= sectors() || count > sectors() - first) return false;
    out.resize(static_cast<size_t>(count * sector_size_));
    return read_(first * sector_size_, out.data(), out.size());
  }

  // Adds a partition after clipping it to the disk, as the kernel does: one starting past the end
  // is dropped, one running past the end is cut short.
  void add(partition_table_s& table, partition_s p) const {
    char text[96];
    if (p.sector_count == 0) return;
    if (p.start_sector >= sectors()) {
      std::snprintf(text, sizeof text, "partition %u starts past the end", p.number);
      note(table, text);
      return;
    }
    if (p.sector_count > sectors() - p.start_sector) {
      std::snprintf(text, sizeof text, "partition %u runs past the end", p.number);
      note(table, text);
      p.sector_count = sectors() - p.start_sector;
    }
    table.partitions.push_back(std::move(p));
  }

  void read_mbr(partition_table_s& table, const uint8_t* mbr) const;
  void read_extended(partition_table_s& table, uint64_t base) const;
  bool read_gpt(partition_table_s& table) const;
  void add_gpt_entries(partition_table_s& table, const gpt_copy_s& copy) const;

 private:
  const byte_reader& read_;
  uint64_t disk_size_;
  uint32_t sector_size_;
};

void table_reader::read_mbr(partition_table_s& table, const uint8_t* mbr) const {
  table.scheme = table_scheme::mbr;
  std::vector<uint64_t> extended;
  for (int slot = 0; slot < 4; ++slot) {
    mbr_entry_s e = mbr_entry(mbr, slot);
    if (e.type == 0 || e.count == 0) continue;
    // The extended container is listed (as Linux does) with the sectors it claims.
    add(table, {static_cast<uint32_t>(slot + 1), e.start, e.count, e.type, {}});
    if (is_extended_type(e.type) && extended.empty()) extended.push_back(e.start);
  }
  if (!extended.empty()) read_extended(table, extended.front());
}

// Walks the chain of extended boot records. Each holds one logical partition (relative to itself)
// and a link to the next record (relative to the start of the extended partition).
void table_reader::read_extended(partition_table_s& table, uint64_t base) const {
  std::set<uint64_t> seen;
  uint32_t number = 5;
  uint64_t ebr = base;
  std::vector<uint8_t> sector;
  while (true) {
    if (!seen.insert(ebr).second) {
      note(table, "the extended partition chain loops");
      return;
    }
    if (!sectors(ebr, 1, sector)) {
      note(table, "an extended boot record lies past the end");
      return;
    }
    if (!has_boot_signature(sector.data())) {
      note(table, "an extended boot record has no signature");
      return;
    }
    uint64_t next = 0;
    for (int slot = 0; slot < 4; ++slot) {
      mbr_entry_s e = mbr_entry(sector.data(), slot);
      if (e.type == 0 || e.count == 0) continue;
      if (is_extended_type(e.type)) {
        if (next == 0) next = base + e.start;
        continue;
      }
      if (number - 5 >= max_logical) {
        note(table, "too many logical partitions");
        return;
      }
      add(table, {number++, ebr + e.start, e.count, e.type, {}});
    }
    if (next == 0) return;
    ebr = next;
  }
}

// Lists the entries of a valid GPT copy.
void table_reader::add_gpt_entries(partition_table_s& table, const gpt_copy_s& copy) const {
  table.scheme = table_scheme::gpt;
  static const uint8_t unused[16] = {};
  const gpt_header_s& h = copy.header;
  for (uint32_t i = 0; i < h.entry_count; ++i) {
    const uint8_t* e = copy.entries.data() + uint64_t{i} * h.entry_size;
    if (std::memcmp(e, unused, 16) == 0) continue;
    uint64_t first = le64(e + 32), last = le64(e + 40);
    if (last < first || first < h.first_usable || last > h.last_usable) {
      note(table, "GPT entry " + std::to_string(i + 1) + " lies outside the usable area");
      if (last < first) continue;
    }
    add(table, {i + 1, first, last - first + 1, 0, gpt_guid_text(e)});
  }
}

// Both copies are checked; the primary is read when it is valid, else the backup. The backup is
// looked for at the last sector and, when the primary names another place on the disk, there.
bool table_reader::read_gpt(partition_table_s& table) const {
  const gpt_copy_s primary = read_gpt_copy(read_, sectors(), sector_size_, 1);
  gpt_copy_s backup;
  if (sectors() > 2) backup = read_gpt_copy(read_, sectors(), sector_size_, sectors() - 1);
  if (!backup.valid && primary.valid && primary.header.alternate_lba != sectors() - 1)
    backup = read_gpt_copy(read_, sectors(), sector_size_, primary.header.alternate_lba);
  if (primary.found && primary.header.entry_count > 16384)
    note(table, "the GPT claims " + std::to_string(primary.header.entry_count) + " entries");
  if (primary.valid) {
    table.gpt_copy = gpt_copy_used::primary;
    if (!backup.valid) note(table, "the backup GPT is damaged (" + backup.problem + ")");
    add_gpt_entries(table, primary);
    return true;
  }
  if (backup.valid) {
    table.gpt_copy = gpt_copy_used::backup;
    note(table, "the primary GPT is damaged (" + primary.problem + "); the backup copy was read");
    add_gpt_entries(table, backup);
    return true;
  }
  return false;
}

bool signature_at(const byte_reader& read, uint64_t disk_size, uint64_t offset, const char* text,
                  size_t length) {
  char buffer[8];
  return offset + length <= disk_size && read(offset, buffer, length) &&
         std::memcmp(buffer, text, length) == 0;
}

bool boot_signature_at(const byte_reader& read, uint64_t disk_size, uint64_t offset) {
  return signature_at(read, disk_size, offset + 510, "\x55\xAA", 2);
}

// Images carry no sector size. The cues: where the GPT header stands, where the first extended
// boot record stands, or a boot sector at the first partition claiming 4096-byte sectors.
uint32_t guess_sector_size(const byte_reader& read, uint64_t disk_size, const uint8_t* mbr) {
  if (signature_at(read, disk_size, 512, "EFI PART", 8)) return 512;
  if (signature_at(read, disk_size, 4096, "EFI PART", 8)) return 4096;
  for (int slot = 0; slot < 4; ++slot) {
    mbr_entry_s e = mbr_entry(mbr, slot);
    if (!is_extended_type(e.type) || e.start == 0) continue;
    if (boot_signature_at(read, disk_size, uint64_t{e.start} * 512)) return 512;
    if (boot_signature_at(read, disk_size, uint64_t{e.start} * 4096)) return 4096;
  }
  for (int slot = 0; slot < 4; ++slot) {
    mbr_entry_s e = mbr_entry(mbr, slot);
    if (e.type == 0 || e.start == 0 || is_extended_type(e.type)) continue;
    uint8_t bps[2];
    uint64_t at = uint64_t{e.start} * 4096;
    if (!boot_signature_at(read, disk_size, uint64_t{e.start} * 512) &&
        boot_signature_at(read, disk_size, at) && read(at + 11, bps, 2) && le16(bps) == 4096)
      return 4096;
    break;
  }
  return 512;
}

}  // namespace

bool is_extended_type(uint8_t type) { return type == 0x05 || type == 0x0F || type == 0x85; }

partition_table_s read_partition_table(const byte_reader& read, uint64_t disk_size, uint32_t sector_size) {
  partition_table_s table;
  uint8_t mbr[512];
  if (disk_size < 512 || !read(0, mbr, sizeof mbr)) return table;
  if (sector_size == 0) sector_size = guess_sector_size(read, disk_size, mbr);
  if (sector_size < 512 || (sector_size & (sector_size - 1)) != 0) return table;
  table.sector_size = sector_size;
  table_reader reader(read, disk_size, sector_size);
  if (reader.read_gpt(table)) return table;
  if (!is_partition_sector(mbr)) return table;
  for (int slot = 0; slot < 4; ++slot) {
    if (mbr_entry(mbr, slot).type == gpt_protective) {
      // A GPT disk whose GPT is unreadable: its protective MBR describes nothing real.
      note(table, "the disk has a protective MBR but no readable GPT");
      return table;
    }
  }
  reader.read_mbr(table, mbr);
  std::sort(table.partitions.begin(), table.partitions.end(),
            [](const partition_s& a, const partition_s& b) { return a.number < b.number; });
  return table;
}

partition_table_s read_partition_table(device& disk) {
  byte_reader read = [&disk](uint64_t offset, void* buffer, size_t length) {
    return disk.read(offset, buffer, length) == static_cast<int64_t>(length);
  };
  return read_partition_table(read, disk.size(), disk.is_block_device() ? disk.sector_size() : 0);
}

}  // namespace platform
