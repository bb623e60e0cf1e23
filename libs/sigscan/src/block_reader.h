// Reads a device in large sequential blocks on a thread of its own, keeping the next blocks in
// flight while the scan examines the current ones. The scan and the walkers both take their bytes
// from these blocks, so each byte of the device is read once; only a walker reading past what the
// blocks can hold reads the device itself. Sectors that cannot be read come back as zeros (the
// device's read policy), so one bad spot on a failing disk does not end the scan.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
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
    // The marker's bits, or null without one: a bit per sector in each of two rows of
    // `mark_words` words (for two kinds of mark).
    const uint64_t* marks = nullptr;
    size_t mark_words = 0;
  };
  // Marks, on the reading thread, the sectors of a block just read that need a closer look:
  // `before` holds the 8 bytes in front of the block when they were read just before it, else
  // it is null. `marks` (b.mark_words words per row) is all clear.
  using marker = std::function<void(const block& b, const uint8_t* before, uint64_t* marks)>;

  block_reader(platform::device& device, size_t block_size = 4 << 20, size_t depth = 8, marker mark = {});
  ~block_reader();
  block_reader(const block_reader&) = delete;
  block_reader& operator=(const block_reader&) = delete;

  // The block holding `offset`, waiting for it to be read when it is on its way. False when it
  // will not come: before the first block kept, further ahead than the blocks can hold, past the
  // end of the device, or after a failed read. A block stays valid until release_before passes it.
  bool find(uint64_t offset, block* out);
  // Nothing before `offset` is needed any more: blocks wholly before it are read into again. When
  // `offset` lies past everything read or being read, reading goes on from there instead.
  void release_before(uint64_t offset);
  // Reads bytes outside the blocks from the device, one read at a time with the reading thread
  // (the device's read policy keeps state between reads).
  int64_t read_device(uint64_t offset, uint8_t* buffer, size_t length);
  size_t block_size() const { return block_size_; }

 private:
  struct slot {
    std::unique_ptr<uint8_t[]> data;  // left uninitialised: every byte used is read into first
    size_t capacity = 0;
    uint64_t offset = 0;
    size_t length = 0;
    std::vector<uint64_t> marks;
  };
  void run();
  bool ended() const;

  platform::device& device_;
  const size_t block_size_;
  std::vector<slot> slots_;
  std::mutex mutex_, device_mutex_;
  std::condition_variable changed_;
  std::deque<size_t> free_, filled_;  // filled_: in device order, contiguous
  bool reading_ = false, quit_ = false, failed_ = false;
  uint64_t next_offset_ = 0, generation_ = 0;
  uint64_t reading_from_ = 0, reading_generation_ = 0;  // the block being read
  marker mark_;
  uint8_t tail_[8] = {};  // the last bytes read, ending at tail_end_
  uint64_t tail_end_ = UINT64_MAX;
  std::thread thread_;
};

}  // namespace sigscan
