/*
 * Forwards reads, kernel copies and the size to a platform device opened read-only by name.
 */
#include "engines/exfat/exfat_device_source_c.h"

#include "platform/device.h"

bool exfat_device_source_c::open(const std::string& name, std::string* error) {
  device_ = platform::device::open(name, platform::open_mode::read_only, error);
  return device_ != nullptr;
}

void exfat_device_source_c::close() { device_.reset(); }

int64_t exfat_device_source_c::read(uint64_t offset, void* destination, size_t length) {
  // With no device open, read fails with -1, whereas copy_to and size below give 0.
  return device_ ? device_->read(offset, destination, length) : -1;
}

int64_t exfat_device_source_c::copy_to(uint64_t offset, int out_fd, size_t length) {
  return device_ ? device_->copy_to(offset, out_fd, length) : 0;
}

uint64_t exfat_device_source_c::size() const { return device_ ? device_->size() : 0; }
