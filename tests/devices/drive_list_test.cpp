/*
 * Tests platform drive listing. list_disk_names filters a /sys/block folder down to whole disks
 * and sorts them in natural order. attach_image appends image files after the host disks and
 * reuses the same number for any path that resolves to the same file. make_sys_block builds a fake
 * sysfs tree, and set_system_roots points the platform at it.
 */
#include "platform/drive_list.h"

#include <gtest/gtest.h>

#include <fstream>

#include "test_files.h"

namespace fs = std::filesystem;

namespace {

// A /sys/block folder with the given entries; "loopN+" gets a backing file.
fs::path make_sys_block(const std::vector<std::string>& names) {
  // The folder is removed and rebuilt on every call, so entries from an earlier call cannot leak
  // into the next listing.
  fs::path root = test_files::get().folder() / "sys_names";
  fs::remove_all(root);
  for (std::string name : names) {
    bool backed = name.back() == '+';
    if (backed) name.pop_back();
    fs::create_directories(root / "block" / name);
    // A loop entry counts only with a backing file: in the listing below loop1, which has none, is
    // dropped.
    if (backed) {
      fs::create_directories(root / "block" / name / "loop");
      std::ofstream(root / "block" / name / "loop" / "backing_file") << "/srv/disk.img\n";
    }
  }
  return root;
}

}  // namespace

TEST(drive_list, whole_disks_filtered_and_in_natural_order) {
  fs::path root =
      make_sys_block({"sdb",     "sdaa",         "sda",         "sdz",    "nvme0n10", "nvme0n2", "nvme1n1",
                      "mmcblk0", "mmcblk0boot0", "mmcblk0rpmb", "loop0+", "loop1",    "loop10+", "loop2+",
                      "ram0",    "zram0",        "sr0",         "dm-0",   "md0",      "hda",     "vda",
                      "xvda",    "nvme0c0n1",    "sda1",        "vd1"});
  // Partitions (sda1, vd1), controller nodes (nvme0c0n1), mmc boot and rpmb areas, ram, zram, sr,
  // dm and md entries all drop out. Numbers sort by value, so nvme0n2 comes before nvme0n10 and
  // loop2 before loop10, and shorter names first, so sdz comes before sdaa. Loop devices come
  // last.
  EXPECT_EQ(platform::list_disk_names((root / "block").string()),
            (std::vector<std::string>{"hda", "mmcblk0", "nvme0n2", "nvme0n10", "nvme1n1", "sda", "sdb", "sdz",
                                      "sdaa", "vda", "xvda", "loop0", "loop2", "loop10"}));
}

TEST(drive_list, images_follow_the_disks_and_attach_once) {
  fs::path root = make_sys_block({"sdb", "sda"});
  // With two host disks listed, the first attached image must get number 2.
  platform::set_system_roots(root.string(), "/dev");
  fs::path image = test_files::get().folder() / "attach.img";
  std::ofstream(image) << std::string(4096, '\0');
  fs::create_symlink(image, test_files::get().folder() / "attach-link.img");

  int number = platform::attach_image(image.string());
  EXPECT_EQ(number, 2);
  // A symlink and a path through "." resolve to the same file, so both return the existing drive 2
  // instead of adding one.
  EXPECT_EQ(platform::attach_image((test_files::get().folder() / "attach-link.img").string()), 2);
  EXPECT_EQ(platform::attach_image((test_files::get().folder() / "." / "attach.img").string()), 2);
  EXPECT_EQ(platform::drives().size(), 3u);
  EXPECT_EQ(platform::drives()[0].path, "/dev/sda");
  EXPECT_EQ(platform::drives()[2].path, image.string());
  EXPECT_TRUE(platform::drives()[2].image);
  EXPECT_EQ(platform::find_drive(image.string()), 2);
  // find_drive matches whole paths only; the prefix "/dev/sd" finds nothing.
  EXPECT_EQ(platform::find_drive("/dev/sd"), -1);

  std::string error;
  // A missing file and a folder are both refused with -1, the error names the file, and the list
  // keeps its three drives.
  EXPECT_EQ(platform::attach_image((test_files::get().folder() / "missing.img").string(), &error), -1);
  EXPECT_NE(error.find("missing.img"), std::string::npos);
  EXPECT_EQ(platform::attach_image(test_files::get().folder().string(), &error), -1);
  EXPECT_EQ(platform::drives().size(), 3u);
}
