#include "partition/gpt_layout.h"

#include <QRandomGenerator>
#include <cstring>

#include "partition/partition_item.h"
#include "platform/crc32.h"
#include "platform/le_bytes.h"
#include "platform/volume_boot_sector.h"

namespace {

using platform::gpt_copy_s;
using platform::gpt_header_s;

constexpr uint32_t sector_bytes = 512;
constexpr uint32_t new_entry_count = 128;
constexpr uint32_t new_entry_size = 128;
constexpr uint64_t new_array_sectors = new_entry_count * new_entry_size / sector_bytes;  // 32
constexpr int name_chars = 36;                                                           // UTF-16 units

void put_le64(uint8_t* out, uint64_t value) {
  platform::put_le32(out, static_cast<uint32_t>(value));
  platform::put_le32(out + 4, static_cast<uint32_t>(value >> 32));
}

rewrite_result_s refused(rewrite_status_e status, const QString& detail = {}) { return {status, {}, detail}; }

QByteArray bytes_of(const std::vector<uint8_t>& v) {
  return QByteArray(reinterpret_cast<const char*>(v.data()), qsizetype(v.size()));
}

// The array padded with zeros to whole sectors.
QByteArray array_sectors(const std::vector<uint8_t>& entries, const gpt_header_s& h) {
  QByteArray array = bytes_of(entries);
  array.resize(qsizetype(h.array_sectors(sector_bytes) * sector_bytes), '\0');
  return array;
}

// A version 4 GUID in the mixed-endian layout a GPT stores (the variant and version bits are
// placed the same way in either layout's bytes 6-8).
void random_guid(uint8_t* out) {
  QRandomGenerator* random = QRandomGenerator::system();
  for (int i = 0; i < 16; i += 4) platform::put_le32(out + i, random->generate());
  out[7] = static_cast<uint8_t>((out[7] & 0x0F) | 0x40);
  out[8] = static_cast<uint8_t>((out[8] & 0x3F) | 0x80);
}

QList<gpt_entry_s> entries_of(const std::vector<uint8_t>& array, const gpt_header_s& h) {
  QList<gpt_entry_s> table;
  static const uint8_t unused[16] = {};
  for (uint32_t i = 0; i < h.entry_count; ++i) {
    const uint8_t* e = array.data() + uint64_t{i} * h.entry_size;
    if (std::memcmp(e, unused, 16) == 0) continue;
    gpt_entry_s entry;
    entry.number = i + 1;
    entry.type = std::memcmp(e, basic_data_type.data(), 16) == 0
                     ? QStringLiteral("basic data")
                     : QString::fromStdString(platform::gpt_guid_text(e));
    entry.first = platform::le64(e + 32);
    entry.last = platform::le64(e + 40);
    QString name;
    for (int c = 0; c < name_chars; ++c) {
      const char16_t unit = platform::le16(e + 56 + 2 * c);
      if (unit == 0) break;
      name += QChar(unit < 0x20 ? u'?' : unit);  // shown on screen: no control characters
    }
    entry.name = name;
    table.append(entry);
  }
  return table;
}

// Mirrors `from` into the copy that belongs at `lba` with its array at `array_lba`.
gpt_header_s mirrored(const gpt_header_s& from, uint64_t lba, uint64_t array_lba) {
  gpt_header_s h = from;
  h.alternate_lba = from.my_lba;
  h.my_lba = lba;
  h.entries_lba = array_lba;
  return h;
}

QByteArray sector0_bytes(const sector_bytes_t& sector) {
  return QByteArray(reinterpret_cast<const char*>(sector.data()), sector_bytes);
}

// The primary copy (header at 1, array behind it) and, when sector 0 lacks its protective entry, a
// protective MBR, as one run from sector 0 or 1.
sector_run_s primary_run(const gpt_disk_state_s& disk, const gpt_header_s& h,
                         const std::vector<uint8_t>& array) {
  sector_run_s run{1, {}};
  if (!has_protective_entry(disk.sector0)) {
    run.lba = 0;
    run.bytes = sector0_bytes(protective_mbr(disk.sectors, disk.sector0));
  }
  run.bytes += bytes_of(platform::gpt_header_sector(h, sector_bytes));
  run.bytes += array_sectors(array, h);
  return run;
}

// The backup copy: its array, then its header in the last sector of the run.
sector_run_s backup_run(const gpt_header_s& h, const std::vector<uint8_t>& array) {
  return {h.entries_lba, array_sectors(array, h) + bytes_of(platform::gpt_header_sector(h, sector_bytes))};
}

gpt_plan_s from_finds(const gpt_disk_state_s& disk, const QList<partition_item_s>& finds) {
  gpt_plan_s plan;
  plan.kind = gpt_repair_e::from_finds;
  plan.plan = plan_partition_table(finds, disk.sectors, gpt_limits(disk.sectors));
  const QList<partition_item_s> written = planned_finds(plan.plan);
  if (written.isEmpty()) {
    plan.refusal = refused(rewrite_status_e::nothing_found);
    return plan;
  }
  std::vector<uint8_t> array(new_entry_count * new_entry_size);
  for (qsizetype k = 0; k < written.size(); ++k) {
    const partition_item_s& find = written[k];
    uint8_t* e = array.data() + k * new_entry_size;
    std::memcpy(e, basic_data_type.data(), 16);
    random_guid(e + 16);
    put_le64(e + 32, find.start_sector);
    put_le64(e + 40, find.end_sector);
    const QString name = find.label.left(name_chars);
    for (qsizetype c = 0; c < name.size(); ++c) {
      e[56 + 2 * c] = static_cast<uint8_t>(name[c].unicode());
      e[57 + 2 * c] = static_cast<uint8_t>(name[c].unicode() >> 8);
    }
  }
  const table_limits_s limits = gpt_limits(disk.sectors);
  gpt_header_s primary;
  primary.my_lba = 1;
  primary.alternate_lba = disk.sectors - 1;
  primary.first_usable = limits.first_usable;
  primary.last_usable = limits.last_usable;
  random_guid(primary.disk_guid);
  primary.entries_lba = 2;
  primary.entry_count = new_entry_count;
  primary.entry_size = new_entry_size;
  primary.entries_crc = platform::crc32(array.data(), array.size());
  const gpt_header_s backup = mirrored(primary, disk.sectors - 1, limits.last_usable + 1);
  sector_run_s first{0, sector0_bytes(protective_mbr(disk.sectors, disk.sector0))};
  first.bytes += bytes_of(platform::gpt_header_sector(primary, sector_bytes)) + array_sectors(array, primary);
  plan.runs = {first, backup_run(backup, array)};
  plan.table = entries_of(array, primary);
  return plan;
}

}  // namespace

const std::array<uint8_t, 16> basic_data_type = {0xA2, 0xA0, 0xD0, 0xEB, 0xE5, 0xB9, 0x33, 0x44,
                                                 0x87, 0xC0, 0x68, 0xB6, 0xB7, 0x26, 0x99, 0xC7};

table_limits_s gpt_limits(uint64_t disk_sectors) {
  table_limits_s limits;
  limits.entries = new_entry_count;
  limits.fields_32bit = false;
  limits.first_usable = 2 + new_array_sectors;
  // A disk too small for both copies has no usable sector: every find is left out.
  limits.last_usable =
      disk_sectors > 2 * (new_array_sectors + 1) + 1 ? disk_sectors - new_array_sectors - 2 : 0;
  return limits;
}

bool has_protective_entry(const sector_bytes_t& sector0) {
  if (!platform::has_boot_signature(sector0.data())) return false;
  for (int k = 0; k < 4; ++k)
    if (sector0[446 + 16 * k + 4] == 0xEE) return true;
  return false;
}

sector_bytes_t protective_mbr(uint64_t disk_sectors, const sector_bytes_t& old_sector0) {
  sector_bytes_t s{};
  std::memcpy(s.data(), old_sector0.data(), 446);  // boot code and disk signature stay
  uint8_t* e = s.data() + 446;
  const uint64_t last = disk_sectors - 1;
  const auto start = chs_bytes(1, {});
  std::memcpy(e + 1, start.data(), 3);
  e[4] = 0xEE;
  // CHS addresses end at cylinder 1023 of 255 heads and 63 sectors.
  if (last < 1024ull * 255 * 63) {
    const auto end = chs_bytes(last, {});
    std::memcpy(e + 5, end.data(), 3);
  } else {
    e[5] = e[6] = e[7] = 0xFF;
  }
  platform::put_le32(e + 8, 1);
  platform::put_le32(e + 12, static_cast<uint32_t>(std::min<uint64_t>(last, UINT32_MAX)));
  s[510] = 0x55;
  s[511] = 0xAA;
  return s;
}

gpt_plan_s plan_gpt_repair(const gpt_disk_state_s& disk, const QList<partition_item_s>& finds) {
  gpt_plan_s plan;
  if (const char* fs = platform::volume_boot_sector_type(disk.sector0.data())) {
    plan.refusal = refused(rewrite_status_e::boot_sector, QString("%1 boot sector at sector 0").arg(fs));
    return plan;
  }
  // A partition table of its own in sector 0 (no protective entry) says this is an MBR disk; a
  // GPT left over from an earlier life of the disk must not come back over it.
  if (!has_protective_entry(disk.sector0) && !valid_table_entries(disk.sector0, disk.sectors).isEmpty()) {
    plan.refusal = refused(rewrite_status_e::mbr_table);
    return plan;
  }
  const gpt_copy_s& p = disk.primary;
  const gpt_copy_s& b = disk.backup;
  if (p.valid && b.valid) {
    plan.table = entries_of(p.entries, p.header);
    if (has_protective_entry(disk.sector0)) {
      plan.refusal = refused(rewrite_status_e::unchanged);
      return plan;
    }
    plan.kind = gpt_repair_e::protective_mbr;
    plan.runs = {{0, sector0_bytes(protective_mbr(disk.sectors, disk.sector0))}};
    return plan;
  }
  if (b.valid) {
    const gpt_header_s h = mirrored(b.header, 1, 2);
    if (h.first_usable < 2 + h.array_sectors(sector_bytes)) {
      plan.refusal =
          refused(rewrite_status_e::no_room, "the backup's usable area begins inside the primary array");
      return plan;
    }
    plan.kind = gpt_repair_e::primary_from_backup;
    plan.runs = {primary_run(disk, h, b.entries)};
    plan.table = entries_of(b.entries, b.header);
    return plan;
  }
  if (p.valid) {
    const uint64_t lba = p.header.alternate_lba;
    const gpt_header_s h = mirrored(p.header, lba, lba - p.header.array_sectors(sector_bytes));
    if (h.entries_lba <= p.header.last_usable) {
      plan.refusal =
          refused(rewrite_status_e::no_room, "the backup array would lie in the primary's usable area");
      return plan;
    }
    plan.kind = gpt_repair_e::backup_from_primary;
    plan.runs = {backup_run(h, p.entries)};
    if (!has_protective_entry(disk.sector0))
      plan.runs.prepend({0, sector0_bytes(protective_mbr(disk.sectors, disk.sector0))});
    plan.table = entries_of(p.entries, p.header);
    return plan;
  }
  return from_finds(disk, finds);
}
