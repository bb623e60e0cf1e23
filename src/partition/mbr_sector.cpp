/*
 * Builds and checks an MBR sector 0, which holds a table of four 16-byte entries at byte 446 and
 * the 0x55 0xAA signature at byte 510. The usual path for writing finds is: finds_fit_table, then
 * entries_for_finds, then build_table_sector, and build_mbr_sector chains the last two. chs_bytes
 * encodes the CHS fields that build_table_sector writes. is_gpt_disk and valid_table_entries only
 * read sectors, telling whether a disk holds a GPT or a sound MBR table.
 */
#include "partition/mbr_sector.h"

#include <algorithm>
#include <cstring>

#include "partition/boot_code.h"
#include "partition/partition_item.h"
#include "platform/crc32.h"
#include "platform/le_bytes.h"

namespace {

constexpr size_t table_offset = 446;
constexpr size_t entry_bytes = 16;
constexpr int table_entries = 4;

using platform::le32;
using platform::put_le32;

}  // namespace

// Zero geometry fields fall back to 63 sectors per track and 255 heads. With those values, LBA
// 16065 gives sector 1, head 0 and cylinder 1, which is the bytes {0, 1, 1}. Cylinder 1023 puts
// 0xC0 into the second byte.
std::array<uint8_t, 3> chs_bytes(uint64_t lba, const chs_geometry_s& geometry) {
  const uint64_t spt = geometry.sectors_per_track ? geometry.sectors_per_track : 63;
  const uint64_t heads = geometry.heads ? geometry.heads : 255;
  const uint64_t sector = lba % spt + 1;
  const uint64_t head = lba / spt % heads;
  const uint64_t cylinder = lba / spt / heads;
  return {static_cast<uint8_t>(head), static_cast<uint8_t>((sector & 0x3F) | ((cylinder >> 2) & 0xC0)),
          static_cast<uint8_t>(cylinder)};
}

// Only the first four finds are checked, since only they go into the table. The size end - start +
// 1 must fit 32 bits: start 2048 with end 2048 + 4294967295 gives a size of 2^32 and fails.
bool finds_fit_table(const QList<partition_item_s>& finds) {
  for (qsizetype k = 0; k < finds.size() && k < table_entries; ++k) {
    const partition_item_s& find = finds[k];
    if (find.end_sector < find.start_sector) return false;
    if (find.start_sector > UINT32_MAX || find.end_sector - find.start_sector >= UINT32_MAX) return false;
  }
  return true;
}

QList<mbr_entry_s> entries_for_finds(const sector_bytes_t& old_sector, const QList<partition_item_s>& finds) {
  QList<mbr_entry_s> entries;
  for (int k = 0; k < table_entries && k < finds.size(); ++k) {
    const partition_item_s& find = finds[k];
    // This reads the boot indicator byte of the old table's slot k+1.
    const bool old_active = old_sector[table_offset + k * entry_bytes] == 0x80;
    entries.append({k + 1, static_cast<uint8_t>(find.partition_type),
                    static_cast<uint32_t>(find.start_sector),
                    static_cast<uint32_t>(find.end_sector - find.start_sector + 1), k == 0 || old_active});
  }
  return entries;
}

// Copies the old sector so that bytes outside the boot code and the table are kept. Slots are
// rewritten one at a time, and the signature is set last.
sector_bytes_t build_table_sector(const sector_bytes_t& old_sector, const QList<mbr_entry_s>& entries,
                                  const chs_geometry_s& geometry) {
  sector_bytes_t out = old_sector;
  std::memcpy(out.data(), mbr_boot_code, mbr_boot_code_size);
  for (int k = 0; k < table_entries; ++k) {
    uint8_t* entry = out.data() + table_offset + k * entry_bytes;
    // Only 0x80 counts as bootable here, so an odd flag such as 0x01 would compare equal to a
    // non-bootable wanted entry. The check on the next line makes such a slot be rewritten instead
    // of kept.
    const mbr_entry_s old{k + 1, entry[4], le32(entry + 8), le32(entry + 12), entry[0] == 0x80};
    const bool old_flag_sound = entry[0] == 0x00 || entry[0] == 0x80;
    const auto wanted =
        std::find_if(entries.begin(), entries.end(), [k](const mbr_entry_s& e) { return e.number == k + 1; });
    if (wanted != entries.end() && *wanted == old && old_flag_sound) continue;
    std::memset(entry, 0, entry_bytes);
    if (wanted == entries.end()) continue;
    // The sum is computed in 64 bits because start + sectors can pass 2^32 in 32-bit arithmetic.
    const uint64_t last = uint64_t(wanted->start) + wanted->sectors - 1;
    entry[0] = wanted->bootable ? 0x80 : 0x00;
    const auto start = chs_bytes(wanted->start, geometry);
    const auto end = chs_bytes(last, geometry);
    std::memcpy(entry + 1, start.data(), 3);
    entry[4] = wanted->type;
    std::memcpy(entry + 5, end.data(), 3);
    put_le32(entry + 8, wanted->start);
    put_le32(entry + 12, wanted->sectors);
  }
  out[510] = 0x55;
  out[511] = 0xAA;
  return out;
}

sector_bytes_t build_mbr_sector(const sector_bytes_t& old_sector, const QList<partition_item_s>& finds,
                                const chs_geometry_s& geometry) {
  return build_table_sector(old_sector, entries_for_finds(old_sector, finds), geometry);
}

// A protective entry counts only together with the boot signature. Without one, sector 1 must hold
// a header of 92 to 512 bytes whose CRC32, taken over header_size bytes with the CRC field zeroed,
// matches.
bool is_gpt_disk(const sector_bytes_t& sector0, const sector_bytes_t& sector1) {
  bool protective = false;
  for (int k = 0; k < table_entries; ++k) protective |= sector0[table_offset + k * entry_bytes + 4] == 0xEE;
  protective &= platform::has_boot_signature(sector0.data());
  if (protective) return true;
  if (std::memcmp(sector1.data(), "EFI PART", 8) != 0) return false;
  const uint32_t header_size = le32(sector1.data() + 12);
  if (header_size < 92 || header_size > sector1.size()) return false;
  sector_bytes_t header = sector1;
  std::memset(header.data() + 16, 0, 4);  // the checksum is computed with its own field zeroed
  return platform::crc32(header.data(), header_size) == le32(sector1.data() + 16);
}

// Any bad boot indicator, an entry at sector 0, a zero size, an entry past the disk's end, or an
// overlap empties the whole result. For example, entries at 2048 of 100 sectors and at 2100
// overlap. Slots of type 0 are skipped.
QList<mbr_entry_s> valid_table_entries(const sector_bytes_t& sector0, uint64_t disk_sectors) {
  if (sector0[510] != 0x55 || sector0[511] != 0xAA) return {};
  QList<mbr_entry_s> used;
  for (int k = 0; k < table_entries; ++k) {
    const uint8_t* entry = sector0.data() + table_offset + k * entry_bytes;
    if (entry[0] != 0x00 && entry[0] != 0x80) return {};
    if (entry[4] == 0) continue;
    const mbr_entry_s e{k + 1, entry[4], le32(entry + 8), le32(entry + 12), entry[0] == 0x80};
    if (e.start == 0 || e.sectors == 0 || uint64_t(e.start) + e.sectors > disk_sectors) return {};
    for (const mbr_entry_s& other : used) {
      if (e.start < uint64_t(other.start) + other.sectors && other.start < uint64_t(e.start) + e.sectors)
        return {};
    }
    used.append(e);
  }
  return used;
}
