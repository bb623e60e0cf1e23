#pragma once
#include <atomic>
#include <cstdint>
#include <functional>

// What a running write lets an engine's byte loop see while it writes one item: whether the
// write was cancelled (looked at before every block, so a large file stops within one block) and
// where to count the bytes that went out (so progress moves within a file), and whom to tell
// that they did. All are owned by the writer; a default watch is never cancelled and counts
// nothing.
class write_watch_c {
 public:
  write_watch_c() = default;
  write_watch_c(const std::atomic<bool>* cancelled, std::atomic<uint64_t>* bytes,
                const std::function<void()>* moved = nullptr)
      : cancelled_(cancelled), bytes_(bytes), moved_(moved) {}

  bool cancelled() const { return cancelled_ && cancelled_->load(std::memory_order_relaxed); }
  void wrote(uint64_t bytes) const {
    if (bytes_) bytes_->fetch_add(bytes, std::memory_order_relaxed);
    if (moved_ && *moved_) (*moved_)();
  }

 private:
  const std::atomic<bool>* cancelled_ = nullptr;
  std::atomic<uint64_t>* bytes_ = nullptr;
  const std::function<void()>* moved_ = nullptr;
};
