#include "results/scan_status.h"

#include <gtest/gtest.h>

#include "text/language.h"

// The scan page's status band: a scan that did not run to its end says so and where it got to;
// a running one shows speed and time left only once they are known.
TEST(ScanStatus, SaysWhereAndHowTheScanStands) {
  ASSERT_EQ(load_language_file(TOVADRIN_SOURCE_DIR "/lang/language.ini", "English", true), 0);
  scan_progress_s half;
  half.bytes_done = 4ull << 30;
  half.bytes_total = 16ull << 30;
  scan_progress_s running = half;
  running.bytes_per_second = 100e6;
  running.seconds_left = 190;
  struct case_s {
    const char* name;
    bool deep;
    scan_progress_s progress;
    scan_phase_e phase;
    const char* read;
    const char* state;
  };
  const case_s cases[] = {
      {"deep, stopped", true, half, scan_phase_e::stopped, "Deep scan, data read: 4.00G of 16.00G",
       "Stopped"},
      {"deep, paused", true, half, scan_phase_e::paused, "Deep scan, data read: 4.00G of 16.00G", "Paused"},
      {"deep, speed unknown", true, half, scan_phase_e::running, "Deep scan, data read: 4.00G of 16.00G", ""},
      {"deep, running", true, running, scan_phase_e::running, "Deep scan, data read: 4.00G of 16.00G",
       "95.37M/s, 3:10 left"},
      {"file system, broke off", false, half, scan_phase_e::failed, "Entries read: 77", "Broke off"},
      {"file system, finished", false, half, scan_phase_e::finished, "Entries read: 77", ""},
  };
  for (const case_s& c : cases) {
    const scan_status_s s = scan_status(c.deep, c.progress, c.phase, 77);
    EXPECT_EQ(s.read.toStdString(), c.read) << c.name;
    EXPECT_EQ(s.state.toStdString(), c.state) << c.name;
  }
  EXPECT_EQ(clock_text(3 * 3600 + 62).toStdString(), "3:01:02");
  EXPECT_EQ(clock_text(-5).toStdString(), "0:00");
}
