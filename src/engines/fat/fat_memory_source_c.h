#pragma once
#include <cstring>
#include <vector>

#include "engines/fat/fat_sector_source_i.h"

// An image held in memory as drive 0, for tests and fuzzing. Reads past its end fail.
class fat_memory_source_c : public fat_sector_source_i {
 public:
  std::vector<unsigned char> bytes;
  unsigned reads = 0;  // sector reads asked for

  uint8_t refresh(uint8_t drive) override { return drive == 0 ? 0 : 0x01; }
  int read(uint8_t drive, void* destination, uint32_t first_sector, uint8_t count) override {
    ++reads;
    const size_t offset = size_t{first_sector} * 512, length = size_t{count} * 512;
    if (length > 65536) return 4;  // as the disk layer: one request moves at most 64 KiB
    if (drive != 0 || offset > bytes.size() || bytes.size() - offset < length) return 1;
    std::memcpy(destination, bytes.data() + offset, length);
    return 0;
  }
};
