#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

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

// One entry of a GPT, as the question shows it.
struct gpt_entry_s {
  uint32_t number = 0;  // 1-based index in the array
  QString type;         // "basic data" or the type GUID
  uint64_t first = 0;
  uint64_t last = 0;
  QString name;
};

// What the disk holds: its size in 512-byte sectors, sector 0, and both GPT copies as read.
struct gpt_disk_state_s {
  uint64_t sectors = 0;
  sector_bytes_t sector0{};
  platform::gpt_copy_s primary;
  platform::gpt_copy_s backup;
};

enum class gpt_repair_e {
  none,                 // refused or nothing to do
  primary_from_backup,  // the primary header and array mirrored from the backup
  backup_from_primary,  // the backup header and array mirrored from the primary
  protective_mbr,       // both copies sound, sector 0 lacks its protective MBR
  from_finds,           // neither copy sound: a new GPT from the partition search's finds
};

// What a GPT repair writes, worked out without I/O. `runs` are in ascending LBA and do not touch;
// `table` is the table the disk holds afterwards; `plan` (from_finds) each find with whether it
// is written. `refusal` says why nothing may be written: sector 0 is a volume's boot sector or a
// partition table of its own, both copies are sound, the sound copy leaves no room for the other,
// or no find can be written.
struct gpt_plan_s {
  gpt_repair_e kind = gpt_repair_e::none;
  QList<sector_run_s> runs;
  QList<gpt_entry_s> table;
  QList<planned_find_s> plan;
  std::optional<rewrite_result_s> refusal;
};

// Needs `finds` only when neither copy is sound. New GUIDs (disk and partitions) are random.
gpt_plan_s plan_gpt_repair(const gpt_disk_state_s& disk, const QList<partition_item_s>& finds);

// The protective MBR of a GPT disk of `disk_sectors` sectors: bytes 0-445 (boot code, disk
// signature) of `old_sector0`, one 0xEE entry from sector 1 over the disk (at most 2^32 - 1
// sectors) with its end CHS computed while it fits, else FF FF FF, and 0x55 0xAA.
sector_bytes_t protective_mbr(uint64_t disk_sectors, const sector_bytes_t& old_sector0);

// True when sector 0 carries the boot signature and an 0xEE entry.
bool has_protective_entry(const sector_bytes_t& sector0);

// The limits a GPT of 128 entries puts on the finds of a disk of `disk_sectors` sectors.
table_limits_s gpt_limits(uint64_t disk_sectors);

// The partition type GUID of basic data partitions (FAT, exFAT, NTFS), as the array stores it.
extern const std::array<uint8_t, 16> basic_data_type;
