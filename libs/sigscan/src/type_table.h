// The file types the scan looks for: extension, on/off, maximum size, walker and headers. Parsed
// from Tovadrin.conf; the shipped file is also compiled in as the built-in table.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "walkers.h"

namespace sigscan {

struct header_spec {
  std::vector<uint8_t> bytes;
  std::vector<uint8_t> mask;  // 0x00 where the configuration says "??" (any byte)
  uint32_t offset = 0;        // where in the sector the header stands
};

struct file_type {
  std::string ext;
  bool enabled = true;
  uint64_t max_size = 0;
  std::string walker_name;
  walker_fn walk = nullptr;
  std::vector<header_spec> headers;
  // Header "any": the type has no fixed first bytes (plain text); its walker is tried on sectors
  // no header matched that may begin a file of it.
  bool any_sector = false;
};

class type_table {
 public:
  // Parses a whole configuration text. Returns false and names the first bad line in *error; the
  // table is then left unchanged.
  bool parse(std::string_view text, std::string* error);

  // The table compiled into the library (the shipped Tovadrin.conf).
  static const type_table& builtin();
  static std::string_view builtin_text();

  std::vector<file_type> types;
};

}  // namespace sigscan
