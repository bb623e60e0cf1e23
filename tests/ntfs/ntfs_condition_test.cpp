// The condition of deleted NTFS files, rated by the real library on an image where a later file
// took every free cluster after one file was deleted.
#include <gtest/gtest.h>

#include <filesystem>

#include "engines/ntfs/ntfs_recovery_c.h"
#include "platform/drive_list.h"

// The image is made by a separate set-up step, so a machine that could not make it skips the test
// rather than failing it.
TEST(NtfsCondition, FilesOverwrittenAfterDeletionAreRatedSo) {
  const std::string image = TOVADRIN_BINARY_DIR "/fixtures/condition/condition_ntfs.img";
  if (!std::filesystem::exists(image))
    GTEST_SKIP() << "no condition image (its set-up needs root, FUSE, mkntfs and ntfs-3g)";
  std::string error;
  const int drive = platform::attach_image(image, &error);
  ASSERT_GE(drive, 0) << error;
  volume_item_s volume;
  volume.disk_number = drive;
  ntfs_recovery_c engine;
  engine.set_volume(volume);
  engine.start();
  // A false return from wait fails the test before any row is read, so a scan that hangs cannot
  // report stale rows.
  ASSERT_TRUE(engine.wait(60000));
  // An empty failure reason is how the engine reports a scan that ran to its end.
  ASSERT_TRUE(engine.failure().reason.isEmpty()) << engine.failure().reason.toStdString();
  QList<scan_row_s> rows;
  engine.list_rows(rows);
  QHash<QString, scan_condition_e> by_name;
  // QHash::insert replaces an earlier value, so if two rows share a name only the last one's
  // condition is kept.
  for (const scan_row_s& row : rows) by_name.insert(row.name, row.condition);
  ASSERT_TRUE(by_name.contains("overwritten.bin"));
  EXPECT_EQ(by_name.value("overwritten.bin"), scan_condition_e::overwritten);
  EXPECT_EQ(by_name.value("good.bin"), scan_condition_e::good);
  EXPECT_EQ(by_name.value("good_resident.txt"), scan_condition_e::good) << "resident data";
  EXPECT_FALSE(by_name.contains("later.bin")) << "a live file is not listed";
  // Only files are rated; every directory row must stay unknown whatever its data looks like.
  for (const scan_row_s& row : rows) {
    if (row.directory) {
      EXPECT_EQ(row.condition, scan_condition_e::unknown) << row.name.toStdString();
    }
  }
}
