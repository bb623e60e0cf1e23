#pragma once
#include <cstddef>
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
  // Reads any number of sectors, in as few requests as the source allows; by default in requests
  // of 64 KiB.
  virtual int read_span(uint8_t drive, void* destination, uint32_t first_sector, uint32_t count) {
    for (uint32_t done = 0; done < count;) {
      const uint32_t step = count - done < 128 ? count - done : 128;
      if (const int result = read(drive, static_cast<char*>(destination) + std::size_t{done} * 512,
                                  first_sector + done, uint8_t(step));
          result != 0)
        return result;
      done += step;
    }
    return 0;
  }
  // Copies `count` sectors to `out_fd` at its position without passing them through the caller;
  // the bytes copied, fewer (by default none) where the source cannot: the caller reads the rest.
  virtual uint64_t copy_span(uint8_t, int, uint32_t, uint32_t) { return 0; }
};
