#pragma once
#include <QString>
#include <QStringList>
#include <cstdint>

// Drive types as the volume rules know them.
enum drive_type_e : uint32_t {
  drive_unknown = 0,
  drive_no_root_dir = 1,
  drive_removable = 2,
  drive_fixed = 3,
  drive_remote = 4,
  drive_cdrom = 5,
  drive_ramdisk = 6,
};

// Working record of volume discovery: one volume with everything the listing rules look at.
struct volume_record_s {
  QString device_name;
  QString volume_guid_path;
  QString label;
  QString file_system;
  QString display_path;     // first mount path, else device_name
  QStringList mount_paths;  // an unmounted volume has its device node as its one path
  uint32_t drive_type = drive_unknown;
  uint64_t total_bytes = 0;
  uint64_t free_bytes = 0;
  int32_t partition_number = -1;
  int32_t disk_number = -1;
  bool user_is_admin = false;     // root, or the volume's drive can be opened for reading
  QString read_error;             // why the drive cannot be opened for reading, when it cannot
  bool boot_from_backup = false;  // known by its backup boot sector, its own being broken
};
