#include "engines/fat/fat_device_source_c.h"

#include <limits>

#include "platform/device.h"

namespace {

// Byte offset of a sector; false past what 64 bits of bytes reach.
bool byte_of(uint64_t sector, uint64_t* offset) {
  if (sector > std::numeric_limits<uint64_t>::max() / 512) return false;
  *offset = sector * 512;
  return true;
}

}  // namespace

fat_device_source_c::fat_device_source_c() = default;
fat_device_source_c::~fat_device_source_c() = default;

bool fat_device_source_c::open(const std::string& name, std::string* error) {
  device_ = platform::device::open(name, platform::open_mode::read_only, error);
  return device_ != nullptr;
}

void fat_device_source_c::close() { device_.reset(); }

bool fat_device_source_c::unchanged() const {
  return device_ && device_->medium_present() && device_->size_now() == device_->size();
}

bool fat_device_source_c::ready() { return device_ && device_->medium_present(); }

int fat_device_source_c::read(void* destination, uint64_t first_sector, uint32_t count) {
  uint64_t offset = 0;
  const size_t length = size_t{count} * 512;
  if (!device_ || !byte_of(first_sector, &offset)) return 1;
  return device_->read(offset, destination, length) == static_cast<int64_t>(length) ? 0 : 1;
}

uint64_t fat_device_source_c::copy(int out_fd, uint64_t first_sector, uint32_t count) {
  uint64_t offset = 0;
  if (!device_ || !byte_of(first_sector, &offset)) return 0;
  const int64_t n = device_->copy_to(offset, out_fd, size_t{count} * 512);
  return n > 0 ? static_cast<uint64_t>(n) : 0;
}
