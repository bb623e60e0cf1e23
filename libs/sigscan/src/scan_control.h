// The pause and stop requests of a running scan, and its progress, all shared with the caller's
// thread through the context.
#pragma once
#include <atomic>
#include <chrono>
#include <thread>

#include "sigscan/sigscan.h"

namespace sigscan {

class scan_control {
 public:
  explicit scan_control(raw_scan_context_s* context) : context_(context) {}

  // False once a stop is asked for; while paused, waits (looking again every 20 ms).
  bool keep_going() const {
    for (;;) {
      if (std::atomic_ref<int32_t>(context_->state).load(std::memory_order_relaxed) != 0) return false;
      if (std::atomic_ref<int32_t>(context_->pause).load(std::memory_order_relaxed) == 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  bool stopped() const {
    return std::atomic_ref<int32_t>(context_->state).load(std::memory_order_relaxed) != 0;
  }
  void set_progress(double value) {
    std::atomic_ref<double>(context_->progress).store(value, std::memory_order_relaxed);
  }
  raw_scan_context_s* context() const { return context_; }

 private:
  raw_scan_context_s* context_;
};

}  // namespace sigscan
