#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/partition_table.h"

namespace platform {

// The fields of a GPT header (the GUID partition table's header sector).
struct gpt_header_s {
  uint32_t revision = 0x00010000;
  uint32_t header_size = 92;
  uint64_t my_lba = 0;
  uint64_t alternate_lba = 0;
  uint64_t first_usable = 0;
  uint64_t last_usable = 0;
  uint8_t disk_guid[16] = {};
  uint64_t entries_lba = 0;
  uint32_t entry_count = 0;
  uint32_t entry_size = 0;
  uint32_t entries_crc = 0;

  uint64_t array_bytes() const { return uint64_t{entry_count} * entry_size; }
  uint64_t array_sectors(uint32_t sector_size) const {
    return (array_bytes() + sector_size - 1) / sector_size;
  }
};

// One copy of a GPT as it stands on the disk.
struct gpt_copy_s {
  bool found = false;   // a header signature stands where the copy belongs
  bool valid = false;   // header and array pass every check
  std::string problem;  // why the copy is not valid
  gpt_header_s header;
  std::vector<uint8_t> entries;  // the array's bytes, entry_count * entry_size (valid copies only)
};

// Reads the copy whose header stands at sector `lba` of a disk of `disk_sectors` sectors and checks
// it: signature, header size and CRC, my-LBA equal to `lba`, the alternate LBA (1 for a backup; on
// the disk and behind the usable area for a primary), a usable area on the disk clear of both
// headers, an array of sound entry size and count that lies on the disk outside the usable area,
// and the array's CRC.
gpt_copy_s read_gpt_copy(const byte_reader& read, uint64_t disk_sectors, uint32_t sector_size, uint64_t lba);

// The header sector for `header` (the rest of the sector zero) with its CRC computed.
std::vector<uint8_t> gpt_header_sector(const gpt_header_s& header, uint32_t sector_size);

// "0FC63DAF-8483-4772-8E79-3D69D8477DE4" for the 16 bytes of a GUID as a GPT stores it.
std::string gpt_guid_text(const uint8_t* guid);

}  // namespace platform
