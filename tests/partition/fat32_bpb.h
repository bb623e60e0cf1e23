#pragma once
#include <cstdint>

// Writes a sound FAT32 parameter block for a volume of `total` sectors into a boot sector: one
// reserved sector, one FAT just large enough, one-sector clusters. Totals below 3 leave no room
// for data, so such a block is not sound.
inline void put_fat32_parameters(uint8_t* sector, uint32_t total) {
  auto le = [&](int offset, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) sector[offset + i] = uint8_t(value >> (8 * i));
  };
  const uint32_t fat_size = uint32_t((uint64_t(total) * 4 + 8 + 511) / 512);
  le(11, 512, 2);  // bytes per sector
  sector[13] = 1;  // sectors per cluster
  le(14, 1, 2);    // reserved sectors
  sector[16] = 1;  // FATs
  le(32, total, 4);
  le(36, fat_size, 4);
}
