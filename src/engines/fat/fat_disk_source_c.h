/*
 * A sector source whose refresh, sector reads, span reads and kernel-side span copies all come
 * from the process-wide disk access layer.
 */
#pragma once
#include "engines/fat/fat_sector_source_i.h"

// Sectors from the process-wide disk access layer.
class fat_disk_source_c : public fat_sector_source_i {
 public:
  uint8_t refresh(uint8_t drive) override;
  int read(uint8_t drive, void* destination, uint32_t first_sector, uint8_t count) override;
  int read_span(uint8_t drive, void* destination, uint32_t first_sector, uint32_t count) override;
  uint64_t copy_span(uint8_t drive, int out_fd, uint32_t first_sector, uint32_t count) override;
};
