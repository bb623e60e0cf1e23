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
  bool found = false;         // a header signature stands where the copy belongs
  bool header_sound = false;  // size, CRC and own LBA check out (its layout may not fit this disk)
  bool array_crc_ok = false;  // `entries` were read and match the header's array CRC
  bool valid = false;         // header and array pass every check
  std::string problem;        // why the copy is not valid
  gpt_header_s header;
  // The array's bytes, entry_count * entry_size: read whenever the header is sound and names an
  // array of sound size that lies on the disk, so a header that no longer fits the disk (one that
  // shrank) still yields its array. Trust them only as far as `valid` or `array_crc_ok` say.
  std::vector<uint8_t> entries;
};

// Reads the copy whose header stands at sector `lba` of a disk of `disk_sectors` sectors and checks
// it: signature, header size and CRC, my-LBA equal to `lba`, the alternate LBA (1 for a backup; on
// the disk and behind the usable area for a primary), a usable area on the disk clear of both
// headers, an array of sound entry size and count that lies on the disk outside the usable area,
// and the array's CRC. The array is read, and its CRC checked, even when the rest of the layout
// does not fit the disk.
gpt_copy_s read_gpt_copy(const byte_reader& read, uint64_t disk_sectors, uint32_t sector_size, uint64_t lba);

// Why an array of `h`'s entry count and size at its entries LBA is unsound or does not lie on a disk
// of `disk_sectors` sectors; empty when it is sound.
std::string gpt_array_problem(const gpt_header_s& h, uint64_t disk_sectors, uint32_t sector_size);

// The header sector for `header` (the rest of the sector zero) with its CRC computed.
std::vector<uint8_t> gpt_header_sector(const gpt_header_s& header, uint32_t sector_size);

// "0FC63DAF-8483-4772-8E79-3D69D8477DE4" for the 16 bytes of a GUID as a GPT stores it.
std::string gpt_guid_text(const uint8_t* guid);

}  // namespace platform
