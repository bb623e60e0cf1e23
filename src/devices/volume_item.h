#pragma once
#include <QMetaType>
#include <QString>
#include <cstdint>

// One scannable volume as the pages and engines see it; a description, not a handle. The blank
// header item (element 0 of volume_items) has an empty display_path.
struct volume_item_s {
  QString device_name;       // device node ("/dev/sdb1"), "IMAGE#N", or the image path
  QString volume_guid_path;  // the same text as device_name (stored in scan files)
  QString label;
  QString file_system;   // "FAT12", "FAT16", "FAT32", "NTFS", "exFAT", ...
  QString display_path;  // first mount path, else the device name
  uint64_t total_bytes = 0;
  uint64_t free_bytes = 0;
  int32_t partition_number = 0;   // 0 for a whole-disk file system
  int32_t disk_number = 0;        // index in the drive list
  bool boot_from_backup = false;  // its boot sector is broken: known, and read, by its backup
  bool readable = true;           // the user may open it for reading
  QString read_error;             // why not, when not ("Permission denied")
};
Q_DECLARE_METATYPE(volume_item_s)
