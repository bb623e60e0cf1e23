#pragma once
#include <QList>
#include <array>
#include <cstdint>

struct partition_item_s;

using sector_bytes_t = std::array<uint8_t, 512>;

// Heads and sectors per track the CHS fields are computed with.
struct chs_geometry_s {
  uint32_t heads = 255;
  uint32_t sectors_per_track = 63;
};

// The three bytes of a CHS field for sector `lba`: head; sector (bits 0-5) with cylinder bits 8-9
// (bits 6-7); cylinder bits 0-7. Cylinder bits above 9 are dropped.
std::array<uint8_t, 3> chs_bytes(uint64_t lba, const chs_geometry_s& geometry);

// One used entry of a partition table, in its slot.
struct mbr_entry_s {
  int number = 0;  // 1-4
  uint8_t type = 0;
  uint32_t start = 0;
  uint32_t sectors = 0;
  bool bootable = false;  // boot indicator 0x80

  bool operator==(const mbr_entry_s&) const = default;
};

// True when every find that goes into the table (the first four) fits the 32-bit start and size
// fields.
bool finds_fit_table(const QList<partition_item_s>& finds);

// The entries a table of the first four finds has: in slots 1-4 in order, entry 1 active, entries
// 2-4 keeping an old boot indicator 0x80 of `old_sector` (anything else is cleared so the table
// stays valid). Callers check finds_fit_table first.
QList<mbr_entry_s> entries_for_finds(const sector_bytes_t& old_sector, const QList<partition_item_s>& finds);

// The new sector 0: our boot code, bytes 440-445 (disk signature) of `old_sector`, each entry in its
// slot (one equal to the old slot's entry keeps its 16 bytes, CHS fields included), the other
// slots all zero, and 0x55 0xAA.
sector_bytes_t build_table_sector(const sector_bytes_t& old_sector, const QList<mbr_entry_s>& entries,
                                  const chs_geometry_s& geometry);

// build_table_sector over entries_for_finds.
sector_bytes_t build_mbr_sector(const sector_bytes_t& old_sector, const QList<partition_item_s>& finds,
                                const chs_geometry_s& geometry);

// True when `sector0` holds a protective 0xEE entry or `sector1` a GPT header whose signature and
// header checksum are valid: the disk is a GPT disk (its tables perhaps damaged), which an MBR
// would destroy or contradict; the GPT repair is what helps it.
bool is_gpt_disk(const sector_bytes_t& sector0, const sector_bytes_t& sector1);

// The used entries of the table in `sector0` when it is a valid table of a disk of `disk_sectors`
// sectors: the boot signature, boot indicators 0x00 or 0x80, at least one used entry, and every
// used entry non-empty, behind sector 0, within the disk and clear of the others. Empty otherwise.
QList<mbr_entry_s> valid_table_entries(const sector_bytes_t& sector0, uint64_t disk_sectors);
