#pragma once
#include <QtGlobal>
#include <cstdint>

#include "results/scan_status.h"
#include "skin/progress_bar.h"

class QPainter;

// The scan page's band above the results: the status line, the progress bar with how the scan
// runs or ended (speed and time left, Paused, Stopped), the count of files found and the time the
// scan took. Painted by the page; it keeps only the bar.
class status_band_c {
 public:
  status_band_c();

  struct shown_s {
    scan_status_s status;
    uint64_t found = 0;
    qint64 seconds = -1;  // the scan's time; below 0: none shown
    int text_right = 0;   // where the status line must end (the Pause button's left)
  };
  void paint(QPainter& painter, int width, const shown_s& shown);

  double progress() const { return bar_.value; }
  void set_progress(double value) { bar_.value = value; }

 private:
  progress_bar_c bar_;
};
