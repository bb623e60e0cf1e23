#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// One file carved by the signature scan; also the 32-byte record of the scan file.
struct raw_record_s {
  uint64_t number = 0;     // index in the engine's records
  uint64_t offset = 0;     // byte offset of the file's first byte on the scanned device
  uint64_t size = 0;       // bytes
  char extension[8] = {};  // ASCII, NUL-terminated, at most 7 characters
};
static_assert(sizeof(raw_record_s) == 32, "raw_record_s is the on-disk scan-file record");

// Extension -> record numbers of that type, each list in the order the records were added.
// Numbers are 32 bits: an item id names a record by its low 32 bits.
using raw_type_index = std::map<std::string, std::vector<uint32_t>>;
