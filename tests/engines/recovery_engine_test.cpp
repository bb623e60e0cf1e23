/*
 * Drives recovery engines through their start, pause, stop, cancel and reset controls. Each pass
 * of counting_engine_c's run loop counts one read and one find while may_continue allows, so the
 * tests observe pause and stop from another thread through those counters. recovery_stop_c is
 * shown to ignore its controls and to refuse every write.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <atomic>

#include "engines/recovery_engine_c.h"
#include "engines/recovery_stop_c.h"

namespace {

// An engine whose scan counts units of work until it is told to end.
class counting_engine_c : public recovery_engine_c {
 public:
  // These are atomic because run() writes them on the engine thread while the test thread reads
  // them.
  std::atomic<int> results{0};
  std::atomic<bool> started{false};

  int32_t write_data(uint64_t, int, write_outcome_s*) override { return -1; }
  void list_rows(QList<scan_row_s>&) const override {}

 protected:
  void clear_results() override { results = 0; }
  // Each pass counts both a read and a find, so the two counts stay equal. The 1 ms sleep keeps
  // passes slow enough for a test to pause mid-scan.
  void run() override {
    started = true;
    while (may_continue()) {
      count_read();
      count_found();
      ++results;
      QThread::msleep(1);
    }
  }
};

// Polls up to 5000 times with 1 ms sleeps, then checks once more so that a late success still
// counts.
bool wait_until(const std::function<bool()>& done) {
  for (int i = 0; i < 5000 && !done(); ++i) QThread::msleep(1);
  return done();
}

}  // namespace

TEST(RecoveryStop, IdleEngineDoesNothingAndWritesFail) {
  recovery_stop_c idle;
  // Every setter on this engine is ignored, so progress, pause and both counts stay zero.
  idle.set_progress(0.5);
  idle.set_state(recovery_stop);
  idle.set_pause(1);
  EXPECT_EQ(idle.get_state(), 1);
  EXPECT_EQ(idle.get_progress(), 0.0);
  EXPECT_EQ(idle.get_pause(), 0);
  EXPECT_EQ(idle.get_read_count(), 0u);
  EXPECT_EQ(idle.get_found_count(), 0u);

  QTemporaryDir dir;
  const QString target = dir.filePath("out.bin");
  // Recovery fails with -1 and must leave no file behind.
  EXPECT_EQ(idle.recover_file(7, target), -1) << "nothing written is no success";
  EXPECT_FALSE(QFile::exists(target));
  QFile file(target);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  write_outcome_s outcome;
  EXPECT_EQ(idle.write_item(7, file.handle(), &outcome), -1);
  EXPECT_FALSE(outcome.written());
  QString path = "keep";
  // get_file_path returns 0 and leaves the caller's string untouched.
  EXPECT_EQ(idle.get_file_path(7, path), 0);
  EXPECT_EQ(path, "keep");
}

TEST(RecoveryEngine, StopWhilePausedEndsTheScanAndKeepsResults) {
  counting_engine_c engine;
  engine.reset();
  engine.start();
  ASSERT_TRUE(wait_until([&] { return engine.get_read_count() >= 3; }));
  // The pause comes after at least three reads. After 250 ms at most one more read may show, and
  // the thread must still be alive, so a paused engine waits rather than finishing.
  engine.set_pause(1);
  const uint64_t paused_at = engine.get_read_count();
  QThread::msleep(250);
  // At most the unit in hand finishes after the pause is seen.
  EXPECT_LE(engine.get_read_count(), paused_at + 1);
  EXPECT_FALSE(engine.isFinished());

  // Stop is accepted while paused and ends the thread. The results remain, and found equals read
  // because each pass counts both.
  engine.set_state(recovery_stop);
  ASSERT_TRUE(engine.wait(5000));
  EXPECT_EQ(engine.get_state(), recovery_stop);
  EXPECT_GT(engine.results.load(), 0);
  EXPECT_EQ(engine.get_found_count(), engine.get_read_count());
}

TEST(RecoveryEngine, ResumeAfterPauseGoesOn) {
  counting_engine_c engine;
  engine.reset();
  // The pause is set before start. run() begins, yet after 150 ms no read is counted, so the first
  // may_continue already waits.
  engine.set_pause(1);
  engine.start();
  ASSERT_TRUE(wait_until([&] { return engine.started.load(); }));
  QThread::msleep(150);
  EXPECT_EQ(engine.get_read_count(), 0u);
  engine.set_pause(0);
  ASSERT_TRUE(wait_until([&] { return engine.get_read_count() > 0; }));
  engine.set_state(recovery_stop);
  ASSERT_TRUE(engine.wait(5000));
}

TEST(RecoveryEngine, CancelThenResetClearsEverything) {
  counting_engine_c engine;
  engine.reset();
  engine.start();
  ASSERT_TRUE(wait_until([&] { return engine.get_read_count() >= 2; }));
  engine.set_state(recovery_cancel);
  ASSERT_TRUE(engine.wait(5000));
  ASSERT_EQ(engine.get_state(), recovery_cancel);
  // After a cancel, reset returns the state to running, zeroes progress, pause and both counts,
  // and empties results through clear_results.
  engine.set_progress(0.4);
  engine.reset();
  EXPECT_EQ(engine.get_state(), recovery_running);
  EXPECT_EQ(engine.get_progress(), 0.0);
  EXPECT_EQ(engine.get_pause(), 0);
  EXPECT_EQ(engine.get_read_count(), 0u);
  EXPECT_EQ(engine.get_found_count(), 0u);
  EXPECT_EQ(engine.results.load(), 0);
}

TEST(RecoveryEngine, KeepsACopyOfTheVolume) {
  counting_engine_c engine;
  volume_item_s volume;
  volume.device_name = "/dev/sdz1";
  // set_volume stores its own copy, so changing the caller's item afterwards leaves the engine's
  // volume as it was set.
  engine.set_volume(volume);
  volume.device_name = "changed";
  EXPECT_EQ(engine.volume().device_name, "/dev/sdz1");
}
