#include "header_dispatch.h"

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
      int32_t& slot = keys->slots[h.bytes[0] << 8 | h.bytes[1]];
      if (slot < 0) {
        slot = static_cast<int32_t>(buckets_.size());
        buckets_.emplace_back();
      }
      buckets_[slot].push_back({t, &h});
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
