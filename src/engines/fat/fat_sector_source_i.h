#pragma once
#include <cstdint>

// Where the FAT layer reads sectors: the disk access layer in the program, memory in tests and
// fuzzing. Sectors are 512 bytes, numbered from the start of the drive.
class fat_sector_source_i {
 public:
  virtual ~fat_sector_source_i() = default;
  // Drive status; bit 0x01 set = not usable.
  virtual uint8_t refresh(uint8_t drive) = 0;
  // Reads `count` sectors: 0 done, else a disk read error code.
  virtual int read(uint8_t drive, void* destination, uint32_t first_sector, uint8_t count) = 0;
};
