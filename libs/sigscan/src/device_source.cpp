#include "device_source.h"

#include <cstring>

namespace sigscan {

const uint8_t* device_source::at_hand(uint64_t offset, size_t* got) {
  *got = 0;
  const uint64_t at = start_ + offset;
  if (at < last_.offset || at - last_.offset >= last_.length) {
    if (!control_.keep_going() || !blocks_.find(at, &last_)) return nullptr;
  }
  *got = static_cast<size_t>(last_.offset + last_.length - at);
  return last_.data + (at - last_.offset);
}

int64_t device_source::fetch(uint64_t offset, uint8_t* buffer, size_t n) {
  // What the blocks hold is copied, the rest read; a read spanning two blocks is copied from both.
  const size_t done = copy_at_hand(offset, buffer, n);
  if (done == n) return static_cast<int64_t>(n);
  if (!control_.keep_going()) return done ? static_cast<int64_t>(done) : -1;
  const int64_t more = blocks_.read_device(start_ + offset + done, buffer + done, n - done);
  if (more < 0) return done ? static_cast<int64_t>(done) : -1;
  return static_cast<int64_t>(done) + more;
}

}  // namespace sigscan
