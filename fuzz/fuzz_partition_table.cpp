// Feeds arbitrary bytes as a whole disk through the partition-table reader, with the sector size
// guessed as for an image and as 512 and 4096 as a block device gives it.
#include <cstdint>
#include <cstring>

#include "platform/partition_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::byte_reader read = [data, size](uint64_t offset, void* buffer, size_t length) {
    if (offset > size || length > size - offset) return false;
    std::memcpy(buffer, data + offset, length);
    return true;
  };
  for (uint32_t sector_size : {0u, 512u, 4096u}) {
    platform::partition_table_s table = platform::read_partition_table(read, size, sector_size);
    for (const platform::partition_s& p : table.partitions) {
      // Every listed partition lies on the disk.
      if (p.start_sector > size / table.sector_size ||
          p.sector_count > size / table.sector_size - p.start_sector)
        __builtin_trap();
    }
  }
  return 0;
}
