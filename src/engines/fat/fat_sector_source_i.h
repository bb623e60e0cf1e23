#pragma once
#include <cstdint>

// Where the FAT layer reads sectors: the volume's device in the program, memory in tests and
// fuzzing. Sectors are 512 bytes, numbered from the start of what the source holds.
class fat_sector_source_i {
 public:
  virtual ~fat_sector_source_i() = default;
  // Whether anything lies there to read (a removed medium answers false).
  virtual bool ready() = 0;
  // Reads `count` sectors in as few requests as the source allows: 0 done, else a read error.
  virtual int read(void* destination, uint64_t first_sector, uint32_t count) = 0;
  // Copies `count` sectors to `out_fd` at its position without passing them through the caller;
  // the bytes copied, fewer (by default none) where the source cannot: the caller reads the rest.
  virtual uint64_t copy(int, uint64_t, uint32_t) { return 0; }
};
