#include "header_dispatch.h"

#include <cstring>

namespace sigscan {

header_dispatch::header_dispatch(const type_table& table) {
  for (uint32_t t = 0; t < table.types.size(); ++t) {
    const file_type& type = table.types[t];
    if (!type.enabled) continue;
    for (const header_spec& h : type.headers) {
      key_table* keys = nullptr;
      for (key_table& k : tables_) {
        if (k.offset == h.offset) keys = &k;
      }
      if (!keys) {
        tables_.push_back({h.offset, std::vector<int32_t>(65536, -1)});
        keys = &tables_.back();
      }
      const uint32_t key = h.bytes[0] << 8 | h.bytes[1];
      keys->used[key >> 6] |= uint64_t{1} << (key & 63);
      int32_t& slot = keys->slots[key];
      if (slot < 0) {
        slot = static_cast<int32_t>(buckets_.size());
        buckets_.emplace_back();
      }
      // A quick first test on up to four bytes turns away most sectors a key lets through (zeros
      // for a header that begins 00 00, say); the bytes past a short header's end are not tested.
      candidate c{t, &h};
      uint8_t head[4] = {}, mask[4] = {};
      for (size_t i = 0; i < 4 && i < h.bytes.size(); ++i) {
        head[i] = h.bytes[i];
        mask[i] = h.mask[i];
      }
      std::memcpy(&c.head, head, 4);
      std::memcpy(&c.head_mask, mask, 4);
      buckets_[slot].push_back(c);
    }
  }
}

bool header_dispatch::matches(const header_spec& h, const uint8_t* sector, size_t n) {
  if (h.offset + h.bytes.size() > n) return false;
  const uint8_t* p = sector + h.offset;
  for (size_t i = 0; i < h.bytes.size(); ++i) {
    if ((p[i] & h.mask[i]) != h.bytes[i]) return false;
  }
  return true;
}

}  // namespace sigscan
