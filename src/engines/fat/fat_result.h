#pragma once

// Result codes of the FAT layer.
enum fat_result_e {
  fat_ok = 0,
  fat_disk_error = 1,  // a sector read failed
  fat_broken = 2,      // a cluster number out of range, or a chain ending in a free cluster
  fat_not_ready = 3,   // the drive is not usable
  fat_no_more = 4,     // no more entries
  fat_no_path = 5,     // path not found or not a directory
  fat_not_open = 7,    // file not opened for reading
  fat_stale = 9,       // cursor or file object from an earlier mount, or unset
  fat_not_fat = 13,    // no FAT file system this layer can read
};
