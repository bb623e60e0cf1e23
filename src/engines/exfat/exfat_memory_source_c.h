#pragma once
#include <algorithm>
#include <cstring>
#include <vector>

#include "engines/exfat/exfat_source_i.h"

// A volume held in memory, for tests and fuzzing. Reads past its end come back short.
class exfat_memory_source_c : public exfat_source_i {
 public:
  std::vector<unsigned char> bytes;

  int64_t read(uint64_t offset, void* destination, size_t length) override {
    if (offset >= bytes.size()) return 0;
    const size_t n = std::min<uint64_t>(length, bytes.size() - offset);
    std::memcpy(destination, bytes.data() + offset, n);
    return static_cast<int64_t>(n);
  }
  uint64_t size() const override { return bytes.size(); }
};
