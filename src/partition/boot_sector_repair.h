#pragma once
#include <QByteArray>
#include <QString>

#include "partition/rewrite_result.h"

struct drive_item_s;

// Copies the sound backup of a volume's boot sector (exFAT: of its boot region, FAT32: with the
// information sector when that is lost too) over the broken main one. `volume_name` is any name the
// platform layer resolves; `drive` is the drive it lies on. Refused with nothing written: the main
// one is sound (boot_sound), no backup is sound (no_backup), the drive is in use or has other than
// 512-byte sectors. The bytes replaced are saved first to `backup_path` (empty: a new file in the
// settings folder) and the written ones are read back past the page cache.
rewrite_result_s repair_boot_sector(const QString& volume_name, const drive_item_s& drive,
                                    const QString& backup_path);
// The same for the volume of `sectors` 512-byte sectors from `start_sector` of `drive` (a find of
// the partition search).
rewrite_result_s repair_boot_sector_at(const drive_item_s& drive, uint64_t start_sector, uint64_t sectors,
                                       const QString& backup_path);

// The language key of the message about a boot-sector repair's outcome (%1: the backup file).
QByteArray boot_repair_status_key(rewrite_status_e status);
