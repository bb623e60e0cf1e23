#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

#include "partition/gpt_array.h"
#include "partition/mbr_sector.h"
#include "partition/rewrite_result.h"
#include "partition/table_plan.h"
#include "platform/gpt_header.h"

struct partition_item_s;

// Whole sectors to write at an LBA.
struct sector_run_s {
  uint64_t lba = 0;
  QByteArray bytes;
};

// What the disk holds: its size in sectors, sector 0, both GPT copies as read and the entry arrays
// found where the copies keep them.
struct gpt_disk_state_s {
  uint64_t sectors = 0;
  uint32_t sector_size = 512;
  sector_bytes_t sector0{};
  QByteArray sector0_rest;  // bytes 512 on of sector 0 when sectors are larger
  platform::gpt_copy_s primary;
  platform::gpt_copy_s backup;
  // The arrays gpt_array_places names, read (the arrays the sound headers name are in the copies).
  QList<gpt_array_s> arrays;
  // An image file without a sound header, whose sector size is a guess: what lies where a disk of
  // 4096-byte sectors keeps its primary array (128 entries at byte 8192); empty otherwise.
  std::vector<uint8_t> array_at_4k;
};

// Where else to look for an entry array when neither copy is sound, empty arrays to be read: the
// other copy's place for each sound header (the CRC it gives must match), or, with no sound header
// at all, 128 entries of 128 bytes at LBA 2 and before the last sector.
QList<gpt_array_s> gpt_array_places(const gpt_disk_state_s& disk);

enum class gpt_repair_e {
  none,                 // refused or nothing to do
  primary_from_backup,  // the primary header and array mirrored from the backup
  backup_from_primary,  // the backup header and array mirrored from the primary
  protective_mbr,       // both copies sound, sector 0 lacks its protective MBR
  from_array,           // neither copy sound, an entry array intact: both headers rebuilt around it
  from_finds,           // no array intact: a new GPT from the partition search's finds
};

// What a GPT repair writes, worked out without I/O. `runs` are in ascending LBA and do not touch;
// `table` is the table the disk holds afterwards; `plan` (from_finds) each find with whether it
// is written. `refusal` says why nothing may be written: sector 0 is a volume's boot sector or a
// partition table of its own, both copies are sound, the sound copy leaves no room for the other,
// the sector size is uncertain or not one the partition search works in, no entry can be written,
// or entries of an old array would be left out without `drop_entries`.
struct gpt_plan_s {
  gpt_repair_e kind = gpt_repair_e::none;
  QList<sector_run_s> runs;
  QList<gpt_entry_s> table;
  QList<planned_find_s> plan;
  std::optional<rewrite_result_s> refusal;
  // from_array: the array used; from_finds: the damaged arrays whose entries are kept.
  QList<gpt_array_s> arrays;
  // from_array, from_finds: the header the disk GUID (and, from_array, the layout) come from, and
  // the disk GUID written.
  gpt_header_e header = gpt_header_e::none;
  QString disk_guid;
  uint64_t header_last = 0;      // from_array: the disk's last sector as that header has it
  QList<gpt_dropped_s> dropped;  // entries of old arrays the table leaves out
};

// Needs `finds` only when no copy is sound and no array intact. Entries of old arrays are left out
// only with `drop_entries` (the plan lists them either way). New GUIDs (disk, when no header
// survives, and the finds' partitions) are random.
gpt_plan_s plan_gpt_repair(const gpt_disk_state_s& disk, const QList<partition_item_s>& finds,
                           bool drop_entries = false);

// The protective MBR of a GPT disk of `disk_sectors` sectors: bytes 0-445 (boot code, disk
// signature) of `old_sector0`, one 0xEE entry from sector 1 over the disk (at most 2^32 - 1
// sectors) with its end CHS computed while it fits, else FF FF FF, and 0x55 0xAA.
sector_bytes_t protective_mbr(uint64_t disk_sectors, const sector_bytes_t& old_sector0);

// True when sector 0 carries the boot signature and an 0xEE entry.
bool has_protective_entry(const sector_bytes_t& sector0);

// The limits a GPT of 128 entries puts on the finds of a disk of `disk_sectors` sectors.
table_limits_s gpt_limits(uint64_t disk_sectors, uint32_t sector_size = 512);

// The partition type GUID of basic data partitions (FAT, exFAT, NTFS), as the array stores it.
extern const std::array<uint8_t, 16> basic_data_type;
