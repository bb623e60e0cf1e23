#include "block_reader.h"

#include <fcntl.h>

#include <algorithm>

namespace sigscan {

block_reader::block_reader(platform::device& device, size_t block_size, size_t depth)
    : device_(device), block_size_(block_size), slots_(depth) {
  for (size_t i = 0; i < depth; ++i) free_.push_back(i);
  posix_fadvise(device_.fd(), 0, 0, POSIX_FADV_SEQUENTIAL);
  thread_ = std::thread(&block_reader::run, this);
}

block_reader::~block_reader() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    quit_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

size_t block_reader::read_block(uint64_t offset, uint8_t* buffer, size_t length) {
  // Bad sectors come back as zeros from the device's read policy, which records them; an error
  // here means the device itself went away, and the scan ends at this block.
  const int64_t n = device_.read(offset, buffer, length);
  return n > 0 ? static_cast<size_t>(n) : 0;
}

void block_reader::run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return quit_ || (!free_.empty() && next_offset_ < device_.size()); });
    if (quit_) return;
    size_t index = free_.front();
    free_.pop_front();
    slot& s = slots_[index];
    s.offset = next_offset_;
    uint64_t generation = generation_;
    size_t length = static_cast<size_t>(std::min<uint64_t>(block_size_, device_.size() - next_offset_));
    next_offset_ += length;
    reading_ = true;
    lock.unlock();
    // A buffer grows to what is read into it: a device smaller than a block needs no full ones.
    if (s.data.size() < length) s.data.resize(length);
    s.length = read_block(s.offset, s.data.data(), length);
    lock.lock();
    reading_ = false;
    if (generation != generation_ || s.length == 0) {
      free_.push_back(index);
      if (s.length == 0 && generation == generation_) next_offset_ = device_.size();  // the device shrank
    } else {
      filled_.push_back(index);
    }
    changed_.notify_all();
  }
}

bool block_reader::next(block* out) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (held_ >= 0) {
    free_.push_back(static_cast<size_t>(held_));
    held_ = -1;
    changed_.notify_all();
  }
  changed_.wait(lock, [&] { return !filled_.empty() || (next_offset_ >= device_.size() && !reading_); });
  if (filled_.empty()) return false;
  held_ = static_cast<int>(filled_.front());
  filled_.pop_front();
  const slot& s = slots_[static_cast<size_t>(held_)];
  *out = {s.offset, s.data.data(), s.length};
  return true;
}

void block_reader::restart(uint64_t offset) {
  std::lock_guard<std::mutex> lock(mutex_);
  ++generation_;
  next_offset_ = offset;
  while (!filled_.empty()) {
    free_.push_back(filled_.front());
    filled_.pop_front();
  }
  changed_.notify_all();
}

}  // namespace sigscan
