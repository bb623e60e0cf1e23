/*
 * Clears the shared run state between scans and holds the wait that engines call before each unit
 * of work while paused.
 */
#include "engines/recovery_engine_c.h"

void recovery_engine_c::reset() {
  progress_.store(0.0, std::memory_order_relaxed);
  pause_.store(0, std::memory_order_relaxed);
  state_.store(recovery_running, std::memory_order_relaxed);
  read_count_.store(0, std::memory_order_relaxed);
  found_count_.store(0, std::memory_order_relaxed);
  clear_failure();
  clear_results();
}

bool recovery_engine_c::may_continue() {
  while (pause_.load(std::memory_order_relaxed) != 0) {
    // A stop or cancel asked for during a pause ends the wait at once, without waiting for the
    // pause to end.
    if (state_.load(std::memory_order_relaxed) != recovery_running) return false;
    QThread::msleep(100);
  }
  return state_.load(std::memory_order_relaxed) == recovery_running;
}
