// The NTFS engine with the real library on the fixture image, attached as a drive and named as
// the engine names every volume ("/dev/hd%c%d").
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "engines/ntfs/ntfs_recovery_c.h"
#include "ntfs_fixture.h"
#include "platform/drive_list.h"

namespace {

// Each test gets the fixture image attached as a fresh drive, partition 0 and display path "/", so
// engine paths come out as "/" plus the path from the root.
class NtfsEngineOnImage : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string reason;
    if (!load_ntfs_fixture(fixture_, reason)) GTEST_SKIP() << reason;
    std::string error;
    const int drive = platform::attach_image(fixture_.image, &error);
    ASSERT_GE(drive, 0) << error;
    volume_.disk_number = drive;
    volume_.partition_number = 0;
    volume_.display_path = "/";
    engine_.set_volume(volume_);
  }
  // paths_ is rebuilt after every scan. mid(1) drops the leading "/" of the display path so keys
  // match the manifest. Records whose get_file_path fails (non-zero, such as a broken parent
  // chain) are left out of the map.
  void scan() {
    engine_.start();
    ASSERT_TRUE(engine_.wait(60000));
    paths_.clear();
    for (auto it = engine_.entries.cbegin(); it != engine_.entries.cend(); ++it) {
      QString path;
      if (engine_.get_file_path(it.key(), path) == 0) paths_.insert(path.mid(1), it.key());
    }
  }

  ntfs_fixture_s fixture_;
  volume_item_s volume_;
  ntfs_recovery_c engine_;
  QHash<QString, uint64_t> paths_;  // path from the root -> record number
};

TEST_F(NtfsEngineOnImage, DeletedEntriesAreInLiveFilesAreOutAndFilesWriteOut) {
  scan();
  QTemporaryDir out;
  for (const auto& e : fixture_.entries) {
    SCOPED_TRACE(e.path);
    const QString path = QString::fromStdString(e.path);
    // A live manifest entry must not appear, because the engine keeps only deleted records and
    // directories.
    if (!e.deleted) {
      EXPECT_FALSE(paths_.contains(path));  // live file
      continue;
    }
    ASSERT_TRUE(paths_.contains(path));
    const ntfs_entry_s& entry = engine_.entries[paths_[path]];
    EXPECT_TRUE(entry.flags() & ntfs_entry_s::flag_deleted);
    // The engine's first time is the modification time and its second the creation time, both
    // compared in the manifest's units.
    EXPECT_EQ(entry.first_time(), e.modified);
    EXPECT_EQ(entry.second_time(), e.created);
    if (e.directory) continue;
    EXPECT_EQ(entry.size(), e.size);
    const QString target = out.path() + "/file";
    // Every file is written to the same target, which relies on recover_file replacing an existing
    // destination.
    ASSERT_EQ(engine_.recover_file(entry.number(), target), 0);
    EXPECT_TRUE(read_file(target.toStdString()) == read_file(fixture_.dir + "/expected/" + e.path));
  }
  // Live directories stay, so deleted files keep their place in the tree.
  EXPECT_TRUE(paths_.contains("keep"));
  // "gone" is reachable by path, and has_files marks it because deleted files still hang under it.
  EXPECT_TRUE(engine_.entries[paths_["gone"]].has_files);
  // The found count equals the table size only because this image holds no record number twice.
  EXPECT_EQ(engine_.get_found_count(), static_cast<uint64_t>(engine_.entries.size()));
  // Live records are read but not kept, so the read count must exceed the found count.
  EXPECT_GT(engine_.get_read_count(), engine_.get_found_count());
}

TEST_F(NtfsEngineOnImage, ASecondScanFindsTheSameAndCanStillWriteOut) {
  scan();
  // The second start must release the first scan's context and rebuild the same table, not append
  // to it.
  const auto first = paths_;
  scan();
  EXPECT_EQ(paths_, first);
  QTemporaryDir out;
  // Writing out after a rescan proves the context reopened by the second scan is the one
  // recover_file uses.
  ASSERT_EQ(engine_.recover_file(paths_["docs/small.txt"], out.path() + "/small"), 0);
  EXPECT_EQ(read_file((out.path() + "/small").toStdString()),
            read_file(fixture_.dir + "/expected/docs/small.txt"));
}

}  // namespace
