/*
 * Fills a gpt_disk_state_s from a disk. It records the disk's size and keeps sector 0 split into
 * its first 512 bytes and the rest. It then reads both GPT copies and, only when neither copy is
 * valid, the candidate arrays and perhaps a 4096-byte-sector array.
 */
#include "partition/gpt_disk_reader.h"

#include <cstring>
#include <vector>

bool read_gpt_disk_state(const platform::byte_reader& read, uint64_t disk_bytes, uint32_t sector_size,
                         bool size_guessed, gpt_disk_state_s* disk) {
  disk->sector_size = sector_size;
  disk->sectors = disk_bytes / sector_size;
  std::vector<uint8_t> sector0(sector_size);
  // Three sectors are the least that can hold sector 0, a header and an array.
  if (disk->sectors < 3 || !read(0, sector0.data(), sector0.size())) return false;
  std::memcpy(disk->sector0.data(), sector0.data(), disk->sector0.size());
  disk->sector0_rest =
      QByteArray(reinterpret_cast<const char*>(sector0.data()) + 512, qsizetype(sector_size - 512));
  disk->primary = platform::read_gpt_copy(read, disk->sectors, sector_size, 1);
  disk->backup = platform::read_gpt_copy(read, disk->sectors, sector_size, disk->sectors - 1);
  // A disk that grew keeps its backup where the primary says, not in its new last sector.
  const uint64_t alternate = disk->primary.header.alternate_lba;
  // Example: a primary header naming sector 1000 on a disk now 2000 sectors long retries the
  // backup at sector 1000.
  if (!disk->backup.valid && disk->primary.header_sound && alternate != disk->sectors - 1 &&
      alternate < disk->sectors)
    disk->backup = platform::read_gpt_copy(read, disk->sectors, sector_size, alternate);
  // With a valid copy, arrays and array_at_4k stay empty.
  if (disk->primary.valid || disk->backup.valid) return true;
  for (gpt_array_s array : gpt_array_places(*disk)) {
    // Reads whole sectors and then trims to the entry bytes: 3 entries of 128 bytes read 512 bytes
    // and keep 384.
    array.bytes.resize(array.sectors(sector_size) * sector_size);
    if (!read(array.lba * sector_size, array.bytes.data(), array.bytes.size())) continue;
    array.bytes.resize(uint64_t{array.entry_count} * array.entry_size);
    disk->arrays.append(std::move(array));
  }
  // Byte 8192 is sector 2 on a disk of 4096-byte sectors, and 16384 bytes hold 128 entries of 128
  // bytes.
  constexpr uint64_t array_4k_at = 2 * 4096, array_4k_bytes = 128 * 128;
  if (size_guessed && sector_size == 512 && !disk->primary.header_sound && !disk->backup.header_sound &&
      disk_bytes >= array_4k_at + array_4k_bytes) {
    disk->array_at_4k.resize(array_4k_bytes);
    // A failed read leaves array_at_4k empty, the same as not reading it.
    if (!read(array_4k_at, disk->array_at_4k.data(), array_4k_bytes)) disk->array_at_4k.clear();
  }
  return true;
}
