// Finds the configured headers that match a sector in constant time: per header offset in use, a
// table keyed by the two bytes at that offset lists the few headers that begin with them. A bit
// per key, 8 KiB per offset and so kept in the first-level cache, turns away almost every sector
// before the larger table is looked at.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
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
    uint32_t head = 0, head_mask = 0;  // the header's first four bytes, as loaded from a sector
  };

  // Calls `fn(candidate)` for each header that matches the `n` bytes at `sector`, in configuration
  // order; stops early when `fn` returns true. Returns whether it did.
  template <class F>
  bool match(const uint8_t* sector, size_t n, F&& fn) const {
    for (const key_table& t : tables_) {
      if (t.offset + 2 > n) continue;
      const uint32_t key = sector[t.offset] << 8 | sector[t.offset + 1];
      if (!(t.used[key >> 6] >> (key & 63) & 1)) continue;
      const int32_t slot = t.slots[key];
      for (const candidate& c : buckets_[slot]) {
        if (t.offset + 4 <= n && (load32(sector + t.offset) & c.head_mask) != c.head) continue;
        if (matches(*c.header, sector, n) && fn(c)) return true;
      }
    }
    return false;
  }

  // Whether any header stands in the `n` bytes at `sector`.
  bool any(const uint8_t* sector, size_t n) const {
    return match(sector, n, [](const candidate&) { return true; });
  }

  // Whether header `h` stands in the `n` bytes of `sector`.
  static bool matches(const header_spec& h, const uint8_t* sector, size_t n);

 private:
  static uint32_t load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
  }
  struct key_table {
    uint32_t offset;
    std::vector<int32_t> slots;         // 65536 entries: bucket index or -1
    std::array<uint64_t, 1024> used{};  // bit `key` set where slots[key] >= 0
  };
  std::vector<key_table> tables_;
  std::vector<std::vector<candidate>> buckets_;
};

}  // namespace sigscan
