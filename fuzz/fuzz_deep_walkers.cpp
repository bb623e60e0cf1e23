// Feeds arbitrary bytes, as the start of a candidate file, to every structure walker of the deep
// scan: once with all of them in memory, once with only a few in memory and the rest fetched as
// from a device, and once with a limit that cuts them short. A walker must stay inside its source
// and its limit, name only well-formed types, and come to the same answer however the bytes reach
// it.
#include <cstdint>
#include <cstring>

#include "byte_source.h"
#include "walkers.h"

namespace {

using sigscan::byte_source;

// The first `in_memory` bytes in place, the rest through fetch, as a device source delivers them.
class split_source : public byte_source {
 public:
  split_source(const uint8_t* data, size_t size, size_t in_memory, uint64_t limit)
      : byte_source(data, in_memory, limit), data_(data), size_(size) {}

 protected:
  int64_t fetch(uint64_t offset, uint8_t* buffer, size_t n) override {
    if (offset >= size_) return 0;
    n = static_cast<size_t>(std::min<uint64_t>(n, size_ - offset));
    std::memcpy(buffer, data_ + offset, n);
    return static_cast<int64_t>(n);
  }

 private:
  const uint8_t* data_;
  size_t size_;
};

bool well_formed_ext(const char* ext) {
  size_t n = 0;
  for (; ext[n]; ++n) {
    if (n == 7 || !((ext[n] >= 'a' && ext[n] <= 'z') || (ext[n] >= '0' && ext[n] <= '9'))) return false;
  }
  return n > 0;
}

sigscan::walk_result checked_walk(sigscan::walker_fn walk, byte_source& s) {
  const sigscan::walk_result r = walk(s);
  if (r.length > s.limit() || (r.ext && (r.length == 0 || !well_formed_ext(r.ext)))) __builtin_trap();
  return r;
}

bool same(const sigscan::walk_result& a, const sigscan::walk_result& b) {
  return a.length == b.length && (a.ext == b.ext || (a.ext && b.ext && std::strcmp(a.ext, b.ext) == 0));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (size_t w = 0; w < sigscan::walker_count; ++w) {
    const sigscan::walker_fn walk = sigscan::all_walkers[w].walk;
    byte_source whole(data, size, size);
    const sigscan::walk_result in_memory = checked_walk(walk, whole);
    for (size_t prefix : {size_t{0}, size / 3}) {
      split_source split(data, size, prefix, size);
      if (!same(checked_walk(walk, split), in_memory)) __builtin_trap();
    }
    byte_source cut(data, size, size / 2);
    checked_walk(walk, cut);
  }
  return 0;
}
