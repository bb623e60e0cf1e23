#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {

class device;

struct partition_s {
  uint32_t number = 0;        // as Linux numbers it: MBR primaries 1-4, logical from 5; GPT from 1
  uint64_t start_sector = 0;  // in the table's sectors (partition_table_s::sector_size)
  uint64_t sector_count = 0;
  uint8_t type = 0;       // MBR type byte; 0 for GPT entries
  std::string type_guid;  // GPT type GUID ("0FC63DAF-8483-..."); empty for MBR
};

enum class table_scheme { none, mbr, gpt };
enum class gpt_copy_used { none, primary, backup };

struct partition_table_s {
  table_scheme scheme = table_scheme::none;
  uint32_t sector_size = 512;
  std::vector<partition_s> partitions;           // in number order
  gpt_copy_used gpt_copy = gpt_copy_used::none;  // which GPT copy the partitions come from
  std::string problem;  // what was skipped or cut short (damaged or hostile table); empty when clean
};

// An MBR container type (0x05, 0x0F, 0x85): the extended partition itself holds no file system.
bool is_extended_type(uint8_t type);

// Reads `length` bytes at byte `offset` of the disk; false when they could not all be read.
using byte_reader = std::function<bool(uint64_t offset, void* buffer, size_t length)>;

// Reads the MBR (primaries and the logical partitions of the extended chain) or the GPT of a disk
// of `disk_size` bytes. Every offset, count and link is checked against the disk; chains that loop
// end. sector_size 0 guesses it as for an image: 512 unless only 4096-byte sectors fit the layout.
partition_table_s read_partition_table(const byte_reader& read, uint64_t disk_size, uint32_t sector_size = 0);

// The same for an opened disk or image: block devices use their logical sector size.
partition_table_s read_partition_table(device& disk);

}  // namespace platform
