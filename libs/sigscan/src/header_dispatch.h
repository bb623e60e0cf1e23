// Finds the configured headers that match a sector in constant time: per header offset in use, a
// table keyed by the two bytes at that offset lists the few headers that begin with them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "type_table.h"

namespace sigscan {

class header_dispatch {
 public:
  // Only the enabled types take part; `table` must outlive this object.
  explicit header_dispatch(const type_table& table);

  struct candidate {
    uint32_t type;  // index into the table's types
    const header_spec* header;
  };

  // Calls `fn(candidate)` for each header that matches the `n` bytes at `sector`, in configuration
  // order; stops early when `fn` returns true. Returns whether it did.
  template <class F>
  bool match(const uint8_t* sector, size_t n, F&& fn) const {
    for (const key_table& t : tables_) {
      if (t.offset + 2 > n) continue;
      int32_t slot = t.slots[sector[t.offset] << 8 | sector[t.offset + 1]];
      if (slot < 0) continue;
      for (const candidate& c : buckets_[slot]) {
        if (matches(*c.header, sector, n) && fn(c)) return true;
      }
    }
    return false;
  }

 private:
  static bool matches(const header_spec& h, const uint8_t* sector, size_t n);
  struct key_table {
    uint32_t offset;
    std::vector<int32_t> slots;  // 65536 entries: bucket index or -1
  };
  std::vector<key_table> tables_;
  std::vector<std::vector<candidate>> buckets_;
};

}  // namespace sigscan
