#pragma once
#include <QString>

#include "results/scan_outcome.h"

// Where the scan page's scan stands, for its status band.
enum class scan_phase_e { idle, running, paused, stopped, finished, failed };

// The status band's two texts: how much was read ("Deep scan, data read: 4.03 GB of 16.00 GB")
// and the state beside the clock ("85.2 MB/s, 3:10 left", "Paused", "Stopped"). A scan that did
// not run to its end says so and shows where it got to, never the whole volume.
struct scan_status_s {
  QString read;
  QString state;
};

scan_status_s scan_status(bool deep, const scan_progress_s& progress, scan_phase_e phase,
                          uint64_t entries_read);

// "m:ss" or "h:mm:ss".
QString clock_text(int64_t seconds);
