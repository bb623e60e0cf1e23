#include "partition/block_reader.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/device.h"

block_reader_c::block_reader_c() = default;

block_reader_c::~block_reader_c() { std::free(buffer_); }

bool block_reader_c::open(const std::string& path, std::string* error) {
  device_ = platform::device::open(path, platform::open_mode::read_only, error);
  if (!device_) return false;
  align_ = device_->sector_size() > 4096 ? device_->sector_size() : 4096;
  if (!buffer_) {
    // The block plus one alignment unit, so an unaligned position can be read as an aligned span.
    buffer_ = static_cast<uint8_t*>(std::aligned_alloc(align_, block_bytes + align_));
    if (!buffer_) {
      if (error) *error = path + ": out of memory";
      device_.reset();
      return false;
    }
  }
  device_->set_direct_io(true);
  return true;
}

uint64_t block_reader_c::size() const { return device_ ? device_->size() : 0; }

bool block_reader_c::direct() const { return device_ && device_->direct_io(); }

const uint8_t* block_reader_c::read_block(uint64_t sector) { return read_sectors(sector, block_bytes / 512); }

const uint8_t* block_reader_c::read_sectors(uint64_t sector, size_t count) {
  const size_t bytes = count * 512;
  if (!device_ || sector > UINT64_MAX / 512 || bytes > block_bytes) return nullptr;
  const uint64_t offset = sector * 512;
  for (;;) {
    // Unbuffered reads need whole device sectors: read the aligned span that holds the block.
    const uint64_t unit = device_->direct_io() ? device_->sector_size() : 1;
    const uint64_t lead = offset % unit;
    const uint64_t span = (lead + bytes + unit - 1) / unit * unit;
    const int64_t got = device_->read(offset - lead, buffer_, span);
    if (got < 0 && errno == EINVAL && device_->direct_io()) {
      device_->set_direct_io(false);
      continue;
    }
    if (got < 0) {
      read_error_ = "read error at byte " + std::to_string(offset) + ": " + std::strerror(errno);
      return nullptr;
    }
    if (static_cast<uint64_t>(got) < lead + bytes) {
      read_error_ = "the device ends at byte " + std::to_string(offset - lead + uint64_t(got));
      return nullptr;
    }
    read_error_.clear();
    return buffer_ + lead;
  }
}
