#include "device_source.h"

namespace sigscan {

int64_t device_source::fetch(uint64_t offset, uint8_t* buffer, size_t n) {
  if (!control_.keep_going()) return -1;
  return device_.read(start_ + offset, buffer, n);
}

}  // namespace sigscan
