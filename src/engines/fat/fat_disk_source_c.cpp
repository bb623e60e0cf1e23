/*
 * Passes each request, with its drive number, straight to the matching function of the disk access
 * layer and returns that function's result unchanged; nothing is kept between calls.
 */
#include "engines/fat/fat_disk_source_c.h"

#include "engines/disk/disk_access.h"

uint8_t fat_disk_source_c::refresh(uint8_t drive) { return disk_refresh(drive); }

int fat_disk_source_c::read(uint8_t drive, void* destination, uint32_t first_sector, uint8_t count) {
  return disk_read_sectors(drive, destination, first_sector, count);
}

int fat_disk_source_c::read_span(uint8_t drive, void* destination, uint32_t first_sector, uint32_t count) {
  return disk_read_span(drive, destination, first_sector, count);
}

uint64_t fat_disk_source_c::copy_span(uint8_t drive, int out_fd, uint32_t first_sector, uint32_t count) {
  return disk_copy_span(drive, out_fd, first_sector, count);
}
