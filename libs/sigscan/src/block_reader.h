// Reads a device in large sequential blocks on a thread of its own, keeping the next blocks in
// flight while the caller examines the current one. Sectors that cannot be read come back as
// zeros (the device's read policy), so one bad spot on a failing disk does not end the scan.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/device.h"

namespace sigscan {

class block_reader {
 public:
  struct block {
    uint64_t offset = 0;
    const uint8_t* data = nullptr;
    size_t length = 0;
  };

  block_reader(platform::device& device, size_t block_size = 4 << 20, size_t depth = 3);
  ~block_reader();
  block_reader(const block_reader&) = delete;
  block_reader& operator=(const block_reader&) = delete;

  // The next block in device order; false at the end of the device. The block stays valid until
  // the next call.
  bool next(block* out);
  // Drops the blocks in flight; the next block starts at `offset`.
  void restart(uint64_t offset);
  size_t block_size() const { return block_size_; }

 private:
  struct slot {
    std::vector<uint8_t> data;
    uint64_t offset = 0;
    size_t length = 0;
  };
  void run();
  size_t read_block(uint64_t offset, uint8_t* buffer, size_t length);

  platform::device& device_;
  const size_t block_size_;
  std::vector<slot> slots_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<size_t> free_, filled_;
  int held_ = -1;
  bool reading_ = false, quit_ = false;
  uint64_t next_offset_ = 0, generation_ = 0;
  std::thread thread_;
};

}  // namespace sigscan
