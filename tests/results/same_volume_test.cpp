/*
 * Tests platform::lies_on_volume with a folder, a device or image path, and a mount point. It is
 * true for a folder under the given mount point, even a folder not made yet. It is false for a
 * path outside it, for an empty mount point, and when the device path is an image file. The second
 * test finds the real block device under the temporary folder.
 */
#include "platform/same_volume.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>

TEST(SameVolume, FolderOnAMountedVolume) {
  QTemporaryDir dir;
  const std::string root = dir.path().toStdString();
  EXPECT_TRUE(platform::lies_on_volume(root, "", root));
  EXPECT_TRUE(platform::lies_on_volume(root + "/not/made/yet", "", root));
  EXPECT_FALSE(platform::lies_on_volume("/proc/self", "", root));
  EXPECT_FALSE(platform::lies_on_volume(root, "", ""));
  EXPECT_FALSE(platform::lies_on_volume(root, "/nonexistent/image.img", "/nonexistent/image.img"));
  // An image file is never the volume, even one lying in the folder.
  const std::string image = root + "/disk.img";
  ASSERT_TRUE(QFile(dir.filePath("disk.img")).open(QIODevice::WriteOnly));
  EXPECT_FALSE(platform::lies_on_volume(root, image, image));
}

TEST(SameVolume, FolderOnABlockDevice) {
  struct stat at {};
  ASSERT_EQ(stat(QDir::tempPath().toLocal8Bit().constData(), &at), 0);
  // The device node of the file system holding the temporary folder, where /dev has one.
  QDirIterator it("/dev", QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    struct stat node {};
    const std::string path = it.next().toStdString();
    // A block node whose st_rdev equals the folder's st_dev is the device holding the folder. That
    // node alone, with no mount point, must still match.
    if (stat(path.c_str(), &node) == 0 && S_ISBLK(node.st_mode) && node.st_rdev == at.st_dev) {
      EXPECT_TRUE(platform::lies_on_volume(QDir::tempPath().toStdString() + "/x", path, ""));
      return;
    }
  }
  // Skipped rather than failed when no such node is found.
  GTEST_SKIP() << "the temporary folder lies on no block device listed in /dev";
}
