#pragma once
#include <cstdint>
#include <string>

namespace platform {

// What the system tells about one drive of the drive list.
struct drive_facts_s {
  std::string path;
  bool image = false;               // an attached image file, not a disk
  bool known = false;               // the drive's size could be read at all
  bool ready = false;               // a medium is present (non-zero size, no ENOMEDIUM)
  bool writable = false;            // BLKROGET clear / the image file is writable by us
  std::string read_error;           // why the drive cannot be opened for reading, when it cannot
  uint64_t size = 0;                // true byte size (BLKGETSIZE64, sysfs, file size)
  uint32_t bytes_per_sector = 512;  // BLKSSZGET; images 512, or 4096 by their partition table
  uint32_t heads = 0;               // HDIO_GETGEO when it answers, else 0
  uint32_t sectors_per_track = 0;
};

// Facts of drive `number` of the drive list; known = false when there is no such drive.
drive_facts_s query_drive(int number);

}  // namespace platform
