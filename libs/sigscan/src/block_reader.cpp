#include "block_reader.h"

#include <fcntl.h>

#include <algorithm>
#include <cstring>

namespace sigscan {

block_reader::block_reader(platform::device& device, size_t block_size, size_t depth, marker mark)
    : device_(device), block_size_(block_size), slots_(depth), mark_(std::move(mark)) {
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

int64_t block_reader::read_device(uint64_t offset, uint8_t* buffer, size_t length) {
  std::lock_guard<std::mutex> lock(device_mutex_);
  return device_.read(offset, buffer, length);
}

bool block_reader::ended() const { return failed_ || (next_offset_ >= device_.size() && !reading_); }

void block_reader::run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock,
                  [&] { return quit_ || (!free_.empty() && !failed_ && next_offset_ < device_.size()); });
    if (quit_) return;
    const size_t index = free_.front();
    free_.pop_front();
    slot& s = slots_[index];
    s.offset = next_offset_;
    const uint64_t generation = generation_;
    const size_t length = static_cast<size_t>(std::min<uint64_t>(block_size_, device_.size() - next_offset_));
    next_offset_ += length;
    reading_ = true;
    reading_from_ = s.offset;
    reading_generation_ = generation;
    lock.unlock();
    // A buffer grows to what is read into it: a device smaller than a block needs no full ones.
    if (s.capacity < length) {
      s.data.reset(new uint8_t[length]);
      s.capacity = length;
    }
    // Bad sectors come back as zeros from the device's read policy, which records them; an error
    // here means the device itself went away, and the scan ends at this block.
    const int64_t n = read_device(s.offset, s.data.get(), length);
    s.length = n > 0 ? static_cast<size_t>(n) : 0;
    if (mark_ && s.length > 0) {
      // Marking here, while the scan works through earlier blocks, takes it off the scan's thread.
      const size_t words = (s.length + 512 * 64 - 1) / (512 * 64);
      s.marks.assign(2 * words, 0);
      mark_({s.offset, s.data.get(), s.length, nullptr, words}, s.offset == tail_end_ ? tail_ : nullptr,
            s.marks.data());
      if (s.length >= sizeof tail_) {
        std::memcpy(tail_, s.data.get() + s.length - sizeof tail_, sizeof tail_);
        tail_end_ = s.offset + s.length;
      }
    }
    lock.lock();
    reading_ = false;
    if (generation != generation_ || s.length == 0) {
      free_.push_back(index);
      if (s.length == 0 && generation == generation_) failed_ = true;  // the device shrank or went away
    } else {
      filled_.push_back(index);
      if (s.length < length) failed_ = true;
    }
    changed_.notify_all();
  }
}

bool block_reader::find(uint64_t offset, block* out) {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    for (size_t index : filled_) {
      const slot& s = slots_[index];
      if (offset >= s.offset && offset - s.offset < s.length) {
        *out = {s.offset, s.data.get(), s.length, s.marks.empty() ? nullptr : s.marks.data(),
                s.marks.size() / 2};
        return true;
      }
    }
    // Not read yet: wait when the reader reaches it before the blocks kept fill every slot.
    uint64_t first = next_offset_;
    if (!filled_.empty()) {
      first = slots_[filled_.front()].offset;
    } else if (reading_ && reading_generation_ == generation_) {
      first = reading_from_;
    }
    if (ended() || offset < first || offset - first >= block_size_ * slots_.size()) return false;
    changed_.wait(lock);
  }
}

void block_reader::release_before(uint64_t offset) {
  std::lock_guard<std::mutex> lock(mutex_);
  while (!filled_.empty()) {
    const slot& s = slots_[filled_.front()];
    if (s.offset + s.length > offset) break;
    free_.push_back(filled_.front());
    filled_.pop_front();
  }
  if (offset > next_offset_) {
    // A file reaching past the blocks in flight: read on from its end rather than through it.
    ++generation_;
    next_offset_ = offset;
    failed_ = false;
    while (!filled_.empty()) {
      free_.push_back(filled_.front());
      filled_.pop_front();
    }
  }
  changed_.notify_all();
}

}  // namespace sigscan
