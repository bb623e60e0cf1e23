#pragma once
#include <cstring>
#include <vector>

#include "engines/fat/fat_sector_source_i.h"

// An image held in memory, for tests and fuzzing. Reads past its end fail.
class fat_memory_source_c : public fat_sector_source_i {
 public:
  std::vector<unsigned char> bytes;
  bool present = true;  // false: a medium that went away
  unsigned reads = 0;   // read requests

  bool ready() override { return present; }
  int read(void* destination, uint64_t first_sector, uint32_t count) override {
    ++reads;
    const uint64_t length = uint64_t{count} * 512;
    if (!present || first_sector > bytes.size() / 512 || bytes.size() - first_sector * 512 < length) return 1;
    std::memcpy(destination, bytes.data() + first_sector * 512, length);
    return 0;
  }
};
