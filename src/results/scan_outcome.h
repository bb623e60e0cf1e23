#pragma once
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

#include "platform/unreadable_map.h"
#include "text/failure.h"

// How a scan ended: exactly one of these, each with the language key of what the window says.
enum class scan_end_e { finished, stopped, cancelled, failed };
QByteArray scan_end_key(scan_end_e end);

struct scan_outcome_s {
  uint64_t run = 0;  // which start() of its session this ends
  scan_end_e end = scan_end_e::finished;
  uint64_t bytes_read = 0;   // where the scan got to: all of the volume when finished
  uint64_t bytes_total = 0;  // the volume's size
  failure_s failure;         // failed: why; what was found before is still listed
  QString scan_file_error;   // a deep scan's file could not be kept up to date (why), whatever the end
  std::vector<platform::unreadable_range_s> unreadable;  // read as zeros; the scan went on

  bool ran_to_end() const { return end == scan_end_e::finished; }
};

// What a running scan has done, as one snapshot.
struct scan_progress_s {
  uint64_t bytes_done = 0, bytes_total = 0;
  uint64_t files = 0;
  double bytes_per_second = 0;
  int64_t seconds_left = -1;  // unknown
  bool paused = false;
};
