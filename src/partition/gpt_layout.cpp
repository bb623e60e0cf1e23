#include "partition/gpt_layout.h"

#include <QRandomGenerator>
#include <QStringList>
#include <algorithm>
#include <cstring>

#include "partition/partition_item.h"
#include "platform/crc32.h"
#include "platform/le_bytes.h"
#include "platform/volume_boot_sector.h"

namespace {

using platform::gpt_copy_s;
using platform::gpt_header_s;

constexpr uint32_t new_entry_count = 128;
constexpr uint32_t new_entry_size = 128;
constexpr uint32_t new_array_bytes = new_entry_count * new_entry_size;  // 16 KiB
constexpr int name_chars = 36;                                          // UTF-16 units
// A 512-byte-sector view of a 4096-byte-sector disk sees nothing of its primary array before byte
// 8192: the entries of the view's array before that point.
constexpr uint32_t entries_before_4k_array = (2 * 4096 - 2 * 512) / new_entry_size;

uint64_t new_array_sectors(uint32_t sector_size) { return new_array_bytes / sector_size; }

void put_le64(uint8_t* out, uint64_t value) {
  platform::put_le32(out, static_cast<uint32_t>(value));
  platform::put_le32(out + 4, static_cast<uint32_t>(value >> 32));
}

rewrite_result_s refused(rewrite_status_e status, const QString& detail = {}) { return {status, {}, detail}; }

QByteArray bytes_of(const std::vector<uint8_t>& v) {
  return QByteArray(reinterpret_cast<const char*>(v.data()), qsizetype(v.size()));
}

// The array padded with zeros to whole sectors.
QByteArray array_sectors(const std::vector<uint8_t>& entries, const gpt_header_s& h, uint32_t sector_size) {
  QByteArray array = bytes_of(entries);
  array.resize(qsizetype(h.array_sectors(sector_size) * sector_size), '\0');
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
  for (uint32_t i = 0; i < h.entry_count; ++i) {
    const uint8_t* e = array.data() + uint64_t{i} * h.entry_size;
    if (gpt_entry_used(e)) table.append(gpt_entry_at(e, i + 1));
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

// Sector 0 as `sector` gives its first 512 bytes, the rest as the disk holds it.
QByteArray sector0_bytes(const gpt_disk_state_s& disk, const sector_bytes_t& sector) {
  return QByteArray(reinterpret_cast<const char*>(sector.data()), 512) + disk.sector0_rest;
}

// An 0xEE entry stands in sector 0 and none runs past the end of the disk.
bool protective_fits(const sector_bytes_t& sector0, uint64_t disk_sectors) {
  if (!has_protective_entry(sector0)) return false;
  for (int k = 0; k < 4; ++k) {
    const uint8_t* e = sector0.data() + 446 + 16 * k;
    if (e[4] == 0xEE && uint64_t{platform::le32(e + 8)} + platform::le32(e + 12) > disk_sectors) return false;
  }
  return true;
}

// The primary copy (header at 1, array behind it) and, with `mbr`, a protective MBR, as one run
// from sector 0 or 1.
sector_run_s primary_run(const gpt_disk_state_s& disk, const gpt_header_s& h,
                         const std::vector<uint8_t>& array, bool mbr) {
  sector_run_s run{1, {}};
  if (mbr) {
    run.lba = 0;
    run.bytes = sector0_bytes(disk, protective_mbr(disk.sectors, disk.sector0));
  }
  run.bytes += bytes_of(platform::gpt_header_sector(h, disk.sector_size));
  run.bytes += array_sectors(array, h, disk.sector_size);
  return run;
}

// The backup copy: its array, then its header in the last sector of the run.
sector_run_s backup_run(const gpt_header_s& h, const std::vector<uint8_t>& array, uint32_t sector_size) {
  return {h.entries_lba,
          array_sectors(array, h, sector_size) + bytes_of(platform::gpt_header_sector(h, sector_size))};
}

const gpt_copy_s* copy_of(const gpt_disk_state_s& disk, gpt_header_e header) {
  return header == gpt_header_e::primary  ? &disk.primary
         : header == gpt_header_e::backup ? &disk.backup
                                          : nullptr;
}

// The header whose fields a rebuild keeps: the one that vouches for the array used, else the first
// sound one.
gpt_header_e kept_header(const gpt_disk_state_s& disk, gpt_header_e vouched_by) {
  if (vouched_by != gpt_header_e::none) return vouched_by;
  if (disk.primary.header_sound) return gpt_header_e::primary;
  return disk.backup.header_sound ? gpt_header_e::backup : gpt_header_e::none;
}

// The arrays to judge, in the order they are tried: those the sound headers name, then the others
// read where arrays belong.
QList<gpt_array_s> candidate_arrays(const gpt_disk_state_s& disk) {
  QList<gpt_array_s> arrays;
  for (const gpt_header_e which : {gpt_header_e::primary, gpt_header_e::backup}) {
    const gpt_copy_s& c = *copy_of(disk, which);
    if (!c.header_sound || c.entries.empty()) continue;
    gpt_array_s a;
    a.origin = which == gpt_header_e::primary ? gpt_array_origin_e::primary_header
                                              : gpt_array_origin_e::backup_header;
    a.lba = c.header.entries_lba;
    a.entry_count = c.header.entry_count;
    a.entry_size = c.header.entry_size;
    a.bytes = c.entries;
    a.vouched_by = which;
    a.crc = c.header.entries_crc;
    arrays.append(a);
  }
  return arrays + disk.arrays;
}

// The entries of `dropped` in a line, for a refusal's detail.
QString dropped_text(const QList<gpt_dropped_s>& dropped) {
  QStringList entries;
  for (const gpt_dropped_s& d : dropped)
    entries << QString("entry %1 \"%2\", sectors %3-%4")
                   .arg(d.entry.number)
                   .arg(d.entry.name)
                   .arg(d.entry.first)
                   .arg(d.entry.last);
  return entries.join("; ");
}

// Ends a plan that writes `table`: an empty table is refused, and so are entries left out unless
// the user allowed it.
void finish(gpt_plan_s& plan, const gpt_table_builder_c& table, bool drop_entries) {
  plan.dropped = table.dropped();
  if (table.empty())
    plan.refusal = refused(rewrite_status_e::nothing_found);
  else if (!plan.dropped.isEmpty() && !drop_entries)
    plan.refusal = refused(rewrite_status_e::drops_entries, dropped_text(plan.dropped));
}

// Both headers rebuilt around the intact array `used`, at the disk's true end.
gpt_plan_s from_array(const gpt_disk_state_s& disk, const QList<gpt_array_s>& arrays, qsizetype used,
                      bool drop_entries) {
  gpt_plan_s plan;
  plan.kind = gpt_repair_e::from_array;
  const gpt_array_s& array = arrays[used];
  plan.arrays = {array};
  plan.header = kept_header(disk, array.vouched_by);
  const gpt_copy_s* copy = copy_of(disk, plan.header);
  gpt_header_s h;
  if (copy) {
    h = copy->header;
    plan.header_last = plan.header == gpt_header_e::primary ? h.alternate_lba : h.my_lba;
  } else {
    random_guid(h.disk_guid);
  }
  const uint64_t n = array.sectors(disk.sector_size);
  h.entry_count = array.entry_count;
  h.entry_size = array.entry_size;
  h.my_lba = 1;
  h.alternate_lba = disk.sectors - 1;
  h.entries_lba = 2;
  h.first_usable = std::max<uint64_t>(copy ? h.first_usable : 0, 2 + n);
  if (disk.sectors < 2 * n + 4 || h.first_usable > disk.sectors - n - 2) {
    plan.refusal = refused(rewrite_status_e::no_room, "the disk is too small for both copies of this array");
    return plan;
  }
  h.last_usable = disk.sectors - n - 2;
  gpt_table_builder_c table(h.entry_count, h.entry_size, h.first_usable, h.last_usable);
  table.keep_entries(array);
  for (qsizetype k = 0; k < arrays.size(); ++k)
    if (k != used && gpt_array_surviving(arrays[k], disk.sectors, disk.sector_size))
      table.list_left_out(arrays[k], gpt_drop_e::other_array);
  finish(plan, table, drop_entries);
  h.entries_crc = platform::crc32(table.bytes().data(), table.bytes().size());
  plan.disk_guid = QString::fromStdString(platform::gpt_guid_text(h.disk_guid));
  plan.table = entries_of(table.bytes(), h);
  const gpt_header_s backup = mirrored(h, disk.sectors - 1, disk.sectors - 1 - n);
  plan.runs = {primary_run(disk, h, table.bytes(), !protective_fits(disk.sector0, disk.sectors)),
               backup_run(backup, table.bytes(), disk.sector_size)};
  return plan;
}

// A new entry for a find: basic data, a new unique GUID, its sectors and label.
std::array<uint8_t, new_entry_size> entry_for(const partition_item_s& find) {
  std::array<uint8_t, new_entry_size> e{};
  std::memcpy(e.data(), basic_data_type.data(), 16);
  random_guid(e.data() + 16);
  put_le64(e.data() + 32, find.start_sector);
  put_le64(e.data() + 40, find.end_sector);
  const QString name = find.label.left(name_chars);
  for (qsizetype c = 0; c < name.size(); ++c) {
    e[56 + 2 * c] = static_cast<uint8_t>(name[c].unicode());
    e[57 + 2 * c] = static_cast<uint8_t>(name[c].unicode() >> 8);
  }
  return e;
}

// A new GPT: the entries of the damaged arrays that still make sense, then the finds they leave
// room for. A find where a kept entry starts is that entry; one that overlaps a kept entry is left
// out, since the search sees only some file systems and the old entry is the record.
gpt_plan_s from_finds(const gpt_disk_state_s& disk, const QList<gpt_array_s>& arrays,
                      const QList<partition_item_s>& finds, bool drop_entries) {
  gpt_plan_s plan;
  plan.kind = gpt_repair_e::from_finds;
  if (disk.sector_size != 512) {
    plan.refusal = refused(rewrite_status_e::sector_size, "the partition search counts 512-byte sectors");
    return plan;
  }
  const table_limits_s limits = gpt_limits(disk.sectors, disk.sector_size);
  plan.plan = plan_partition_table(finds, disk.sectors, limits);
  gpt_table_builder_c table(new_entry_count, new_entry_size, limits.first_usable, limits.last_usable);
  for (const gpt_array_s& array : arrays)
    if (gpt_array_surviving(array, disk.sectors, disk.sector_size)) {
      table.keep_entries(array);
      plan.arrays.append(array);
    }
  for (planned_find_s& p : plan.plan) {
    if (p.skip != skip_reason_e::none || table.starts_at(p.find.start_sector)) continue;
    if (table.overlaps(p.find.start_sector, p.find.end_sector))
      p.skip = skip_reason_e::overlaps;
    else if (!table.add(entry_for(p.find).data()))
      p.skip = skip_reason_e::no_room;
  }
  finish(plan, table, drop_entries);
  if (plan.refusal && plan.refusal->status == rewrite_status_e::nothing_found) return plan;
  gpt_header_s primary;
  plan.header = kept_header(disk, gpt_header_e::none);
  if (const gpt_copy_s* copy = copy_of(disk, plan.header))
    std::memcpy(primary.disk_guid, copy->header.disk_guid, 16);
  else
    random_guid(primary.disk_guid);
  primary.my_lba = 1;
  primary.alternate_lba = disk.sectors - 1;
  primary.first_usable = limits.first_usable;
  primary.last_usable = limits.last_usable;
  primary.entries_lba = 2;
  primary.entry_count = new_entry_count;
  primary.entry_size = new_entry_size;
  primary.entries_crc = platform::crc32(table.bytes().data(), table.bytes().size());
  plan.disk_guid = QString::fromStdString(platform::gpt_guid_text(primary.disk_guid));
  const gpt_header_s backup = mirrored(primary, disk.sectors - 1, limits.last_usable + 1);
  plan.runs = {primary_run(disk, primary, table.bytes(), true),
               backup_run(backup, table.bytes(), disk.sector_size)};
  plan.table = entries_of(table.bytes(), primary);
  return plan;
}

// An image file whose headers are gone is read with 512-byte sectors; its array may still be laid
// out for 4096-byte sectors. Rebuilding it in the wrong unit would point every entry elsewhere.
bool laid_out_for_4k(const gpt_disk_state_s& disk) {
  if (disk.array_at_4k.empty()) return false;
  gpt_array_s at_4k;
  at_4k.lba = 2;
  at_4k.bytes = disk.array_at_4k;
  if (!gpt_array_surviving(at_4k, disk.sectors * disk.sector_size / 4096, 4096)) return false;
  for (const gpt_array_s& a : disk.arrays)
    if (a.origin == gpt_array_origin_e::primary_place &&
        a.bytes.size() >= entries_before_4k_array * new_entry_size)
      for (uint32_t i = 0; i < entries_before_4k_array; ++i)
        if (gpt_entry_used(a.entry(i))) return false;
  return true;
}

}  // namespace

const std::array<uint8_t, 16> basic_data_type = {0xA2, 0xA0, 0xD0, 0xEB, 0xE5, 0xB9, 0x33, 0x44,
                                                 0x87, 0xC0, 0x68, 0xB6, 0xB7, 0x26, 0x99, 0xC7};

table_limits_s gpt_limits(uint64_t disk_sectors, uint32_t sector_size) {
  const uint64_t n = new_array_sectors(sector_size);
  table_limits_s limits;
  limits.entries = new_entry_count;
  limits.fields_32bit = false;
  limits.first_usable = 2 + n;
  // A disk too small for both copies has no usable sector: every find is left out.
  limits.last_usable = disk_sectors > 2 * (n + 1) + 1 ? disk_sectors - n - 2 : 0;
  return limits;
}

QList<gpt_array_s> gpt_array_places(const gpt_disk_state_s& disk) {
  QList<gpt_array_s> places;
  auto add = [&](gpt_array_origin_e origin, uint64_t lba, const gpt_copy_s* vouching, gpt_header_e which) {
    gpt_array_s a;
    a.origin = origin;
    a.lba = lba;
    gpt_header_s h;  // the array's size as the vouching header gives it, else 128 entries of 128 bytes
    h.entry_count = a.entry_count;
    h.entry_size = a.entry_size;
    if (vouching) {
      if (lba == vouching->header.entries_lba) return;  // read with the copy already
      h = vouching->header;
      a.entry_count = h.entry_count;
      a.entry_size = h.entry_size;
      a.vouched_by = which;
      a.crc = h.entries_crc;
    }
    h.entries_lba = lba;
    if (lba < 2 || !platform::gpt_array_problem(h, disk.sectors, disk.sector_size).empty()) return;
    for (const gpt_array_s& placed : places)
      if (placed.lba == a.lba && placed.entry_count == a.entry_count && placed.entry_size == a.entry_size &&
          placed.vouched_by == a.vouched_by)
        return;
    places.append(a);
  };
  const gpt_copy_s& p = disk.primary;
  const gpt_copy_s& b = disk.backup;
  if (p.header_sound) {
    const uint64_t n = p.header.array_sectors(disk.sector_size);
    // Where the primary says the backup is, and before the disk's true last sector.
    if (p.header.alternate_lba > n)
      add(gpt_array_origin_e::backup_place, p.header.alternate_lba - n, &p, gpt_header_e::primary);
    if (disk.sectors > n + 1)
      add(gpt_array_origin_e::backup_place, disk.sectors - 1 - n, &p, gpt_header_e::primary);
  }
  if (b.header_sound) add(gpt_array_origin_e::primary_place, 2, &b, gpt_header_e::backup);
  if (!p.header_sound && !b.header_sound) {
    add(gpt_array_origin_e::primary_place, 2, nullptr, gpt_header_e::none);
    const uint64_t n = new_array_sectors(disk.sector_size);
    if (disk.sectors > n + 1)
      add(gpt_array_origin_e::backup_place, disk.sectors - 1 - n, nullptr, gpt_header_e::none);
  }
  return places;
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

gpt_plan_s plan_gpt_repair(const gpt_disk_state_s& disk, const QList<partition_item_s>& finds,
                           bool drop_entries) {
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
    plan.runs = {{0, sector0_bytes(disk, protective_mbr(disk.sectors, disk.sector0))}};
    return plan;
  }
  if (b.valid) {
    const gpt_header_s h = mirrored(b.header, 1, 2);
    if (h.first_usable < 2 + h.array_sectors(disk.sector_size)) {
      plan.refusal =
          refused(rewrite_status_e::no_room, "the backup's usable area begins inside the primary array");
      return plan;
    }
    plan.kind = gpt_repair_e::primary_from_backup;
    plan.runs = {primary_run(disk, h, b.entries, !has_protective_entry(disk.sector0))};
    plan.table = entries_of(b.entries, b.header);
    return plan;
  }
  if (p.valid) {
    const uint64_t lba = p.header.alternate_lba;
    const gpt_header_s h = mirrored(p.header, lba, lba - p.header.array_sectors(disk.sector_size));
    if (h.entries_lba <= p.header.last_usable) {
      plan.refusal =
          refused(rewrite_status_e::no_room, "the backup array would lie in the primary's usable area");
      return plan;
    }
    plan.kind = gpt_repair_e::backup_from_primary;
    plan.runs = {backup_run(h, p.entries, disk.sector_size)};
    if (!has_protective_entry(disk.sector0))
      plan.runs.prepend({0, sector0_bytes(disk, protective_mbr(disk.sectors, disk.sector0))});
    plan.table = entries_of(p.entries, p.header);
    return plan;
  }
  // Neither copy is sound: an intact array keeps the table, else the search makes one.
  if (laid_out_for_4k(disk)) {
    plan.refusal =
        refused(rewrite_status_e::sector_size,
                "its entry array lies where a disk of 4096-byte sectors keeps it; attach the image "
                "with 4096-byte sectors");
    return plan;
  }
  const QList<gpt_array_s> arrays = candidate_arrays(disk);
  for (qsizetype k = 0; k < arrays.size(); ++k)
    if (gpt_array_intact(arrays[k], disk.sectors, disk.sector_size))
      return from_array(disk, arrays, k, drop_entries);
  return from_finds(disk, arrays, finds, drop_entries);
}
