#pragma once
#include <atomic>
#include <cstdint>

// What a running write lets an engine's byte loop see while it writes one item: whether the
// write was cancelled (looked at before every block, so a large file stops within one block) and
// where to count the bytes that went out (so progress moves within a file). Both are owned by
// the writer; a default watch is never cancelled and counts nothing.
class write_watch_c {
 public:
  write_watch_c() = default;
  write_watch_c(const std::atomic<bool>* cancelled, std::atomic<uint64_t>* bytes)
      : cancelled_(cancelled), bytes_(bytes) {}

  bool cancelled() const { return cancelled_ && cancelled_->load(std::memory_order_relaxed); }
  void wrote(uint64_t bytes) const {
    if (bytes_) bytes_->fetch_add(bytes, std::memory_order_relaxed);
  }

 private:
  const std::atomic<bool>* cancelled_ = nullptr;
  std::atomic<uint64_t>* bytes_ = nullptr;
};
