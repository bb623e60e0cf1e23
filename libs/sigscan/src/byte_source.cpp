#include "byte_source.h"

#include <algorithm>

namespace sigscan {

byte_source::byte_source(const uint8_t* prefix, size_t prefix_length, uint64_t limit)
    : prefix_(prefix),
      prefix_length_(static_cast<size_t>(std::min<uint64_t>(prefix_length, limit))),
      limit_(limit) {}

const uint8_t* byte_source::at_hand(uint64_t, size_t* got) {
  *got = 0;
  return nullptr;
}

int64_t byte_source::fetch(uint64_t, uint8_t*, size_t) { return -1; }

bool byte_source::load(uint64_t offset, size_t n) {
  // No larger than the source: a small one needs no whole read window.
  if (!cache_) cache_.reset(new uint8_t[static_cast<size_t>(std::min<uint64_t>(max_get, limit_))]);
  size_t want = static_cast<size_t>(std::min<uint64_t>(max_get, limit_ - offset));
  int64_t got = fetch(offset, cache_.get(), want);
  if (got < 0) got = 0;
  cache_offset_ = offset;
  cache_length_ = static_cast<size_t>(got);
  return cache_length_ >= n;
}

const uint8_t* byte_source::get(uint64_t offset, size_t n) {
  if (n > max_get || offset > limit_ || n > limit_ - offset) return nullptr;
  if (offset + n <= prefix_length_) return prefix_ + offset;
  if (offset >= cache_offset_ && offset + n <= cache_offset_ + cache_length_) {
    return cache_.get() + (offset - cache_offset_);
  }
  size_t held = 0;
  const uint8_t* p = at_hand(offset, &held);
  if (p && held >= n) return p;
  if (!load(offset, n)) return nullptr;
  return cache_.get();
}

const uint8_t* byte_source::view(uint64_t offset, size_t want, size_t* got) {
  *got = 0;
  if (offset >= limit_ || want == 0) return nullptr;
  want = static_cast<size_t>(std::min<uint64_t>({want, max_get, limit_ - offset}));
  if (offset < prefix_length_) {
    *got = std::min(want, prefix_length_ - static_cast<size_t>(offset));
    return prefix_ + offset;
  }
  if (offset < cache_offset_ || offset >= cache_offset_ + cache_length_) {
    size_t held = 0;
    const uint8_t* p = at_hand(offset, &held);
    if (p && held > 0) {
      *got = std::min(want, held);
      return p;
    }
    if (!load(offset, 1)) return nullptr;
  }
  *got = std::min<size_t>(want, cache_offset_ + cache_length_ - offset);
  return cache_.get() + (offset - cache_offset_);
}

}  // namespace sigscan
