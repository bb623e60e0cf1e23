#pragma once
#include <atomic>
#include <cassert>
#include <thread>

namespace platform {

// Marks one use of a device (a read or a write) for the thread rule: a device is used by one
// thread at a time, since the read policy keeps per-device state (the failing run, the skip
// ahead) that two threads at once would corrupt. Callers that share a device take turns (an
// engine's scan, then its writes). Nested uses on the same thread are fine; debug builds stop at the
// first use from a second thread, so a test names the caller that broke the rule.
class device_user {
 public:
  device_user(std::atomic<std::thread::id>& user, int& depth) : user_(user), depth_(depth) {
    std::thread::id none;
    const bool mine =
        user_.compare_exchange_strong(none, std::this_thread::get_id()) || none == std::this_thread::get_id();
    assert(mine && "a device is used by one thread at a time");
    owner_ = mine;
    if (owner_) ++depth_;
  }
  ~device_user() {
    if (owner_ && --depth_ == 0) user_.store(std::thread::id());
  }
  device_user(const device_user&) = delete;
  device_user& operator=(const device_user&) = delete;

 private:
  std::atomic<std::thread::id>& user_;
  int& depth_;
  bool owner_ = false;
};

}  // namespace platform
