// The scan session both front ends drive: each way a scan can end gives exactly that outcome.
#include "results/scan_session.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include "engines/recovery_base_c.h"
#include "test_files.h"

namespace {

class ScanSession : public ::testing::Test {
 protected:
  void SetUp() override {
    // 4 MiB of zeros with a PNG near the start and two more far behind it.
    QByteArray bytes(4 << 20, '\0');
    const QByteArray png = QByteArray::fromStdString(test_files::png(4, 2000));
    for (const int at : {4096, 3 << 20, (3 << 20) + 65536}) bytes.replace(at, png.size(), png);
    volume.device_name = volume.volume_guid_path = volume.display_path = dir.filePath("disk.img");
    volume.total_bytes = uint64_t(bytes.size());
    QFile f(volume.device_name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  // Runs a deep scan; `on_first` is called on the scan thread with the first file found.
  scan_outcome_s run(scan_session_c& session, const std::function<void(scan_session_c&)>& on_first = {}) {
    EXPECT_FALSE(session.open(volume, true).failed());
    bool first = true;
    session.engine()->set_found_visitor([&](const scan_row_s&) {
      if (first && on_first) on_first(session);
      first = false;
    });
    session.start();
    EXPECT_TRUE(session.wait(60000));
    return session.outcome();
  }

  QTemporaryDir dir;
  volume_item_s volume;
};

}  // namespace

TEST_F(ScanSession, EachEndIsItsOwnOutcome) {
  {
    scan_session_c session;
    const scan_outcome_s o = run(session);
    EXPECT_EQ(o.end, scan_end_e::finished);
    EXPECT_EQ(o.bytes_read, volume.total_bytes);
    EXPECT_EQ(session.engine()->get_found_count(), 3u);
  }
  {
    scan_session_c session;
    const scan_outcome_s o = run(session, [](scan_session_c& s) { s.stop(); });
    EXPECT_EQ(o.end, scan_end_e::stopped);
    EXPECT_LT(o.bytes_read, volume.total_bytes) << "where it stopped, not the volume's end";
    EXPECT_GE(session.engine()->get_found_count(), 1u) << "what it found is kept";
  }
  {
    scan_session_c session;
    const scan_outcome_s o = run(session, [](scan_session_c& s) { s.engine()->set_state(recovery_cancel); });
    EXPECT_EQ(o.end, scan_end_e::cancelled);
  }
  {
    scan_session_c session;
    volume.device_name = volume.volume_guid_path = dir.filePath("gone.img");
    const scan_outcome_s o = run(session);
    EXPECT_EQ(o.end, scan_end_e::failed);
    EXPECT_TRUE(o.failure.reason.contains("gone.img")) << o.failure.reason.toStdString();
  }
}

TEST_F(ScanSession, RefusalsSayWhyWithTheirKeys) {
  scan_session_c session;
  volume.file_system = "ext4";
  EXPECT_EQ(session.open(volume, false).key, "recovery_no_engine_warning");
  // A scan file kept by one session, then loaded by another whose volume finder knows no volume.
  scan_session_c first;
  ASSERT_FALSE(first.open(volume, true).failed());
  first.keep_scan_file(dir.filePath("s.sav"));
  first.start();
  ASSERT_TRUE(first.wait(60000));
  ASSERT_EQ(first.outcome().end, scan_end_e::finished);
  const auto nowhere = [](const QString&, volume_item_s*) { return false; };
  EXPECT_EQ(session.load(dir.filePath("s.sav"), nowhere).key, "recovery_scan_volume_warning");
  const auto here = [this](const QString&, volume_item_s* found) { return *found = volume, true; };
  EXPECT_FALSE(session.load(dir.filePath("s.sav"), here).failed());
  EXPECT_EQ(session.outcome().end, scan_end_e::finished);
  EXPECT_EQ(session.engine()->get_found_count(), first.engine()->get_found_count());
  EXPECT_EQ(session.load(dir.filePath("disk.img"), here).key, "recovery_scan_file_warning");
}

// A front end that shows finds while the scan runs gets every row once: a new scan's finds, and a
// continued scan's earlier rows before its new ones.
TEST_F(ScanSession, CollectedFindsAreHandedOverOnce) {
  const QString kept = dir.filePath("kept.sav");
  {
    scan_session_c session;
    ASSERT_FALSE(session.open(volume, true).failed());
    session.keep_scan_file(kept);
    session.engine()->set_found_visitor([&session](const scan_row_s&) { session.stop(); });
    session.start();
    ASSERT_TRUE(session.wait(60000));
    ASSERT_EQ(session.outcome().end, scan_end_e::stopped);
  }
  for (const bool continued : {false, true}) {
    SCOPED_TRACE(continued ? "continued" : "new");
    scan_session_c session;
    ASSERT_FALSE(session.open(volume, true).failed());
    if (continued) {
      const failure_s refused = session.continue_from(kept);
      ASSERT_FALSE(refused.failed()) << refused.reason.toStdString();
    }
    session.collect_found(true);
    session.start();
    ASSERT_TRUE(session.wait(60000));
    ASSERT_EQ(session.outcome().end, scan_end_e::finished);
    const QList<scan_row_s> found = session.take_found();
    QSet<int64_t> offsets;
    for (const scan_row_s& row : found) offsets.insert(row.offset);
    EXPECT_EQ(found.size(), 3);
    EXPECT_EQ(offsets.size(), 3) << "no find handed over twice";
    EXPECT_TRUE(session.take_found().isEmpty());
  }
}
