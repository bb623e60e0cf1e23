// The NTFS engine's own rules, over the scripted library.
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <thread>

#include "engines/ntfs/ntfs_recovery_c.h"
#include "fake_ntfs_library.h"

namespace {

// Short names for the record flag bits used to script fake records.
constexpr uint32_t dir = ntfs_record_directory, file = ntfs_record_file, deleted = ntfs_record_deleted;

class NtfsEngine : public ::testing::Test {
 protected:
  // The fake library is a shared global, so each test starts from a blank script. XDG_STATE_HOME
  // points the engine's log at this test's temporary folder.
  void SetUp() override {
    fake_ntfs = {};
    volume_.display_path = "/media/disk/";
    volume_.disk_number = 1;
    volume_.partition_number = 2;
    setenv("XDG_STATE_HOME", state_.path().toLocal8Bit().constData(), 1);
  }
  void scan() {
    engine_.set_volume(volume_);
    engine_.start();
    ASSERT_TRUE(engine_.wait(10000));
  }
  // Children are sorted because the engine's child order is not part of what is checked. A missing
  // key yields an empty entry and so an empty list.
  QList<uint64_t> children_of(uint64_t key) const {
    QList<uint64_t> keys;
    for (const ntfs_entry_s* child : engine_.entries.value(key).children) keys << child->number();
    std::sort(keys.begin(), keys.end());
    return keys;
  }

  QTemporaryDir state_;
  volume_item_s volume_;
  ntfs_recovery_c engine_;
};

TEST(NtfsEngineName, DeviceNameFromDiskAndPartition) {
  const struct {
    int disk, partition;
    const char* name;
  } cases[] = {{0, 1, "/dev/hda1"},   {1, 2, "/dev/hdb2"},   {3, 0, "/dev/hdd0"},    {25, 12, "/dev/hdz12"},
               {26, 1, "/dev/hdaa1"}, {27, 0, "/dev/hdab0"}, {701, 3, "/dev/hdzz3"}, {702, 1, "/dev/hdaaa1"}};
  // Disk numbers map to letters in bijective base 26: 0 is a, 25 is z, 26 is aa, 27 is ab, 701 (26
  // + 676 − 1) is zz and 702 is aaa. The partition number is appended in decimal.
  for (const auto& c : cases) {
    volume_item_s v;
    v.disk_number = c.disk;
    v.partition_number = c.partition;
    EXPECT_EQ(ntfs_recovery_c::device_name(v), QByteArray(c.name));
  }
}

TEST_F(NtfsEngine, KeepsDeletedRecordsAndDirectoriesAndBuildsTheTree) {
  // The script mixes hazards: a live file (65), a record that is its own parent (69), two
  // directories parented on each other (70, 71), and a file under that loop (72).
  fake_ntfs.records = {
      fake_record(5, 5, dir, "."),
      fake_record(11, 5, dir, "$Extend"),
      fake_record(64, 5, dir, "docs"),
      fake_record(65, 64, file, "live.txt"),
      fake_record(66, 64, file | deleted, "a"),
      fake_record(67, 5, dir | deleted, "old"),
      fake_record(68, 67, file | deleted, "b"),
      fake_record(69, 69, file | deleted, "self"),
      fake_record(70, 71, dir | deleted, "x"),
      fake_record(71, 70, dir | deleted, "y"),
      fake_record(72, 71, file | deleted, "c"),
  };
  scan();
  // Disk 1 gives letter b and partition 2 is appended, so the library was opened on "/dev/hdb2".
  EXPECT_EQ(fake_ntfs.last_name, "/dev/hdb2");
  QList<uint64_t> keys = engine_.entries.keys();
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(keys, (QList<uint64_t>{5, 11, 64, 66, 67, 68, 69, 70, 71, 72}));  // the live file is out
  // All 11 scripted records were read; only the live file was dropped, leaving 10 found.
  EXPECT_EQ(engine_.get_read_count(), 11u);
  EXPECT_EQ(engine_.get_found_count(), 10u);
  EXPECT_DOUBLE_EQ(engine_.get_progress(), 1.0);

  // The root lists itself (consumers skip records 0 to 11); other self-links are dropped.
  EXPECT_EQ(children_of(5), (QList<uint64_t>{5, 11, 64, 67}));
  EXPECT_EQ(children_of(64), (QList<uint64_t>{66}));
  // Record 69's link to itself is dropped, so it has no children, unlike the root.
  EXPECT_EQ(children_of(69), QList<uint64_t>{});
  // The loop is still linked both ways in the tree; only path building refuses it.
  EXPECT_EQ(children_of(71), (QList<uint64_t>{70, 72}));
  for (uint64_t key : {5, 64, 67, 70, 71}) EXPECT_EQ(engine_.entries[key].has_files, 1) << key;
  // $Extend is kept but holds nothing, so has_files stays 0.
  EXPECT_EQ(engine_.entries[11].has_files, 0);

  const struct {
    uint64_t id;
    int32_t result;
    QString path;
  } paths[] = {{68, 0, "/media/disk/old/b"}, {66, 0, "/media/disk/docs/a"}, {72, -1, ""}, {999, -1, ""}};
  for (const auto& p : paths) {
    QString path;
    EXPECT_EQ(engine_.get_file_path(p.id, path), p.result) << p.id;
    if (p.result == 0) {
      EXPECT_EQ(path, p.path);
    }
  }
}

// The scripted sizes 1 and 2 show which copy of record 66 won. The found count still counts both
// deliveries, so it can exceed the table size.
TEST_F(NtfsEngine, ALaterRecordOfTheSameNumberReplacesTheEarlier) {
  fake_ntfs.records = {fake_record(66, 5, file | deleted, "a", 1),
                       fake_record(66, 5, file | deleted, "a", 2)};
  scan();
  ASSERT_EQ(engine_.entries.size(), 1);
  EXPECT_EQ(engine_.entries[66].size(), 2u);
  EXPECT_EQ(engine_.get_found_count(), 2u);
}

// The library context outlives a scan so files can be written out afterwards. Only the next start
// releases it, and always before opening again.
TEST_F(NtfsEngine, ContextStaysOpenUntilTheNextScanReleasesIt) {
  fake_ntfs.records = {fake_record(5, 5, dir, ".")};
  scan();
  EXPECT_EQ(fake_ntfs.releases, 0);
  engine_.reset();  // clears results only
  EXPECT_EQ(fake_ntfs.releases, 0);
  scan();
  EXPECT_EQ(fake_ntfs.startups, 2);
  EXPECT_EQ(fake_ntfs.releases, 1);
  EXPECT_FALSE(fake_ntfs.opened_while_open);
}

// A failing start-up must leave no partial results and write one log line whose message is echoed
// to stderr.
TEST_F(NtfsEngine, StartupFailureWritesTheLogLineAndLeavesTheTableEmpty) {
  fake_ntfs.startup_result = -5;
  testing::internal::CaptureStderr();
  scan();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(engine_.entries.isEmpty());
  EXPECT_EQ(engine_.get_read_count(), 0u);

  QFile log(state_.path() + "/Tovadrin/Ostrel.log");
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  const QString line = QString::fromUtf8(log.readAll());
  // The line is a ctime-style timestamp, two spaces, then the source location and message. The
  // captured message must match the stderr text exactly.
  const QRegularExpression form(
      R"(^\w{3} \w{3} [ \d]\d \d\d:\d\d:\d\d \d{4}  (\[ntfs_recovery_c\.cpp:\d+\] ntfs_scan_startup failed with return value \(-5\))\n$)");
  const auto match = form.match(line);
  ASSERT_TRUE(match.hasMatch()) << line.toStdString();
  EXPECT_EQ(err, "ERROR: " + match.captured(1).toStdString() + "\n");
}

TEST_F(NtfsEngine, StopWhilePausedKeepsWhatWasFoundAndBuildsTheTree) {
  fake_ntfs.records = {fake_record(64, 5, dir, "docs"), fake_record(66, 64, file | deleted, "a"),
                       fake_record(67, 64, file | deleted, "b")};
  std::thread stopper;
  // The hook runs before the second record. It pauses the engine and, from another thread, stops
  // it 150 ms later, so the stop arrives while paused.
  fake_ntfs.before_record = [&](size_t index) {
    if (index != 1) return;
    engine_.set_pause(1);
    stopper = std::thread([this] {
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
      engine_.set_state(recovery_stop);
    });
  };
  scan();
  // The stopper thread is created inside the hook, so it can only be joined after the scan
  // returns.
  stopper.join();
  EXPECT_EQ(engine_.get_state(), recovery_stop);
  EXPECT_EQ(engine_.entries.size(), 2);  // the third record was never fetched
  EXPECT_EQ(children_of(64), QList<uint64_t>{66});
  EXPECT_EQ(engine_.entries[64].has_files, 1);
}

// The target exists beforehand, so each call must remove it before the library writes.
TEST_F(NtfsEngine, RecoverFileReplacesTheDestinationAndLeavesNoFileOnFailure) {
  QTemporaryDir out;
  const QString target = out.path() + "/a.txt";
  QFile f(target);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  for (int result : {0, 3}) {
    fake_ntfs.recover_result = result;
    // Any non-zero library result, here 3, becomes -1, and the target is gone afterwards.
    EXPECT_EQ(engine_.recover_file(66, target), result == 0 ? 0 : -1);
    EXPECT_FALSE(fake_ntfs.destination_existed);
    EXPECT_EQ(QFile::exists(target), result == 0);
  }
  // Both calls reached the library with record 66, the failing one included.
  EXPECT_EQ(fake_ntfs.recovered, (std::vector<uint64_t>{66, 66}));
}

}  // namespace

TEST_F(NtfsEngine, RowsCarryTheConditionTheLibraryRated) {
  fake_ntfs.records = {fake_record(5, 5, dir, "."),
                       fake_record(64, 5, file | deleted, "good"),
                       fake_record(65, 5, file | deleted, "partly"),
                       fake_record(66, 5, file | deleted, "overwritten"),
                       fake_record(67, 5, file | deleted, "not rated"),
                       fake_record(68, 5, file | deleted, "beyond the enum")};
  // Conditions pair with records by position. 7 lies outside the library's enumeration and must
  // fall back to unknown.
  fake_ntfs.conditions = {ntfs_condition_unknown,     ntfs_condition_good,    ntfs_condition_partly,
                          ntfs_condition_overwritten, ntfs_condition_unknown, 7};
  scan();
  QList<scan_row_s> rows;
  engine_.list_rows(rows);
  QHash<QString, scan_condition_e> by_name;
  for (const scan_row_s& row : rows) by_name.insert(row.name, row.condition);
  EXPECT_EQ(by_name.value("good"), scan_condition_e::good);
  EXPECT_EQ(by_name.value("partly"), scan_condition_e::partly);
  EXPECT_EQ(by_name.value("overwritten"), scan_condition_e::overwritten);
  EXPECT_EQ(by_name.value("not rated"), scan_condition_e::unknown);
  EXPECT_EQ(by_name.value("beyond the enum"), scan_condition_e::unknown);
}
