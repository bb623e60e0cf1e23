#pragma once
#include <QElapsedTimer>
#include <QMutex>
#include <cstdint>

// The one progress line of a running scan on stderr: bytes done of the total, speed, files found
// and time left, redrawn in place. Rows printed meanwhile clear it first (clear()), so a terminal
// showing both never gets a row glued to it; it comes back on the next update.
class cli_progress_c {
 public:
  cli_progress_c(bool on, uint64_t total_bytes) : on_(on), total_(total_bytes) { timer_.start(); }
  void update(double fraction, uint64_t found);
  void clear();

 private:
  bool on_;
  uint64_t total_;
  bool started_ = false;
  uint64_t first_done_ = 0;  // bytes done at the first update: a continued scan starts part-way
  QElapsedTimer timer_;
  QMutex lock_;
};
