#pragma once
#include <QMetaType>
#include <QString>
#include <cstdint>

// One partition found by the partition search; copied by value.
struct partition_item_s {
  QString file_system;         // "NTFS", "FAT32" or "exFAT"
  int32_t partition_type = 0;  // MBR type byte to write: 7 (NTFS) or 12 (FAT32, LBA)
  uint64_t start_sector = 0;   // 512-byte sector of the partition's boot sector
  uint64_t end_sector = 0;     // its last sector, inclusive
  QString identity;            // what the user recognises it by: FAT32 volume label, NTFS serial number
  QString label{};             // the volume label where one is known (a GPT entry's name)
  bool backup_agrees{};        // the backup boot sector carries the same parameters
  bool inside_disk{};          // the file system ends on the disk
  bool from_backup{};          // found by its backup boot sector, its own being broken
};
Q_DECLARE_METATYPE(partition_item_s)

constexpr int32_t ntfs_partition_type = 7;
constexpr int32_t fat32_partition_type = 12;
constexpr int32_t exfat_partition_type = 7;  // exFAT shares the NTFS type byte
