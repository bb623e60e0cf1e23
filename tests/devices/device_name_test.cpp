/*
 * Tests how device names resolve to readable windows over images and attached drives. Three forms
 * are covered: a plain image path, "image#N" for one partition, and library-style names built from
 * a drive letter and a partition number, with 0 for the whole disk. locate_device reports the
 * drive, partition and start sector without opening anything. device::open returns a device whose
 * size and reads are limited to that window. split_image_partition decides whether a trailing "#N"
 * is a partition number at all.
 */
#include "platform/device_name.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/device.h"
#include "platform/drive_list.h"
#include "test_files.h"

namespace {

// Reads exactly length bytes at offset and records a short read as a failure. The raw bytes come
// back as text so they can be compared directly with the expected strings.
std::string read_text(platform::device& dev, uint64_t offset, size_t length) {
  std::string text(length, '\0');
  // dev.read returns a signed count, so length is cast to compare it without a sign mismatch.
  EXPECT_EQ(dev.read(offset, text.data(), length), static_cast<int64_t>(length));
  return text;
}

}  // namespace

TEST(device_name, image_partitions_open_as_windows) {
  std::string mbr = test_files::get().fixture("mbr.img");
  REQUIRE_FIXTURE(test_files::get().fixtures());
  platform::set_system_roots("/nonexistent-sys", "/dev");
  struct case_s {
    std::string name;
    uint64_t start_sector;
    uint64_t size;
    const char* oem;  // at byte 3 of the window
  };
  // The whole image is 48 MiB and has no OEM field to check. Partition #1 starts at 2048 and spans
  // 73728 sectors (36 MiB). Partition #5 starts at 77824, which is 2048 sectors past the end of
  // #1.
  const case_s cases[] = {
      {mbr, 0, 48u << 20, nullptr},
      {mbr + "#1", 2048, 73728 * 512, "mkfs.fat"},
      {mbr + "#5", 77824, 16384 * 512, "NTFS    "},
  };
  for (const case_s& c : cases) {
    SCOPED_TRACE(c.name);
    platform::device_location_s at;
    // Locating works on an image that has not been attached yet; it only parses the image's
    // partition table.
    ASSERT_TRUE(platform::locate_device(c.name, &at));
    EXPECT_EQ(at.start_sector, c.start_sector);
    EXPECT_EQ(at.drive, -1);  // not attached
    std::string error;
    std::unique_ptr<platform::device> dev =
        platform::device::open(c.name, platform::open_mode::read_only, &error);
    ASSERT_TRUE(dev) << error;
    EXPECT_EQ(dev->size(), c.size);
    EXPECT_EQ(dev->sector_size(), 512u);
    if (c.oem) {
      // The boot sector's OEM field at byte 3 of the window proves the window starts at the
      // partition, not at the image.
      EXPECT_EQ(read_text(*dev, 3, 8), c.oem);
    }
    // Reads stop at the end of the window, not of the image.
    char byte;
    EXPECT_EQ(dev->read(dev->size(), &byte, 1), 0);
  }
}

TEST(device_name, library_names_map_drive_and_partition_numbers) {
  std::string mbr = test_files::get().fixture("mbr.img");
  std::string gpt = test_files::get().fixture("gpt.img");
  REQUIRE_FIXTURE(test_files::get().fixtures());
  platform::set_system_roots("/nonexistent-sys", "/dev");
  // Attach order fixes the drive numbers: the first image becomes drive 0 (hda) and the second
  // becomes drive 1 (hdb).
  ASSERT_EQ(platform::attach_image(mbr), 0);
  ASSERT_EQ(platform::attach_image(gpt), 1);
  struct case_s {
    const char* name;
    int drive;
    int partition;
    uint64_t start_sector;
  };
  // Partition 0 is the whole disk at sector 0, and hda5 starts at 77824, the same as "mbr.img#5"
  // above.
  const case_s cases[] = {
      {"/dev/hda0", 0, 0, 0}, {"/dev/hda5", 0, 5, 77824}, {"/dev/hdb2", 1, 2, 18432}, {"/dev/hdb0", 1, 0, 0}};
  for (const case_s& c : cases) {
    SCOPED_TRACE(c.name);
    platform::device_location_s at;
    ASSERT_TRUE(platform::locate_device(c.name, &at));
    EXPECT_EQ(at.drive, c.drive);
    EXPECT_EQ(at.partition, c.partition);
    EXPECT_EQ(at.start_sector, c.start_sector);
  }
  // Attached now, the image's own names carry its drive number too.
  platform::device_location_s at;
  // The same partition name that gave drive -1 before attaching now reports drive 1.
  ASSERT_TRUE(platform::locate_device(gpt + "#1", &at));
  EXPECT_EQ(at.drive, 1);
}

TEST(device_name, bad_names_are_refused_with_the_name) {
  std::string mbr = test_files::get().fixture("mbr.img");
  REQUIRE_FIXTURE(test_files::get().fixtures());
  platform::set_system_roots("/nonexistent-sys", "/dev");
  // The list includes partition numbers that name no partition in the image, a missing image, an
  // unknown library drive letter and a folder. Every refusal must quote the path.
  const std::string names[] = {mbr + "#9",           mbr + "#3",
                               mbr + "#99999999999", "/nonexistent/disk.img#1",
                               "/dev/hdz1",          test_files::get().folder().string()};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    std::string error;
    EXPECT_FALSE(platform::device::open(name, platform::open_mode::read_only, &error));
    // For names with no '#', find returns npos, so substr keeps the whole name.
    EXPECT_NE(error.find(name.substr(0, name.find('#'))), std::string::npos) << error;
  }
}

TEST(device_name, a_file_named_with_a_hash_is_a_whole_image) {
  // A real file whose name ends in "#2" is created so that splitting can be tested against an
  // existing path.
  std::filesystem::path odd = test_files::get().folder() / "odd#2";
  std::ofstream(odd) << std::string(1024, 'x');
  std::string image;
  uint32_t number = 0;
  // The existing file is not split, while the path "/x/disk.img#12", which does not exist, splits
  // into its image part and 12.
  EXPECT_FALSE(platform::split_image_partition(odd.string(), &image, &number));
  EXPECT_TRUE(platform::split_image_partition("/x/disk.img#12", &image, &number));
  EXPECT_EQ(image, "/x/disk.img");
  EXPECT_EQ(number, 12u);
  // An empty number, trailing letters, a missing image part and a sign are all rejected.
  for (const char* bad : {"/x/disk.img#", "/x/disk.img#1a", "#1", "/x/disk.img#-1"})
    EXPECT_FALSE(platform::split_image_partition(bad, &image, &number)) << bad;
  std::unique_ptr<platform::device> dev = platform::device::open(odd.string());
  ASSERT_TRUE(dev);
  EXPECT_EQ(dev->size(), 1024u);
}

// Drives past the tenth, and past the 26th (where the NTFS library's names take a second letter),
// open like the first: 28 small images make drives 0 to 27, each with its number in sector 1.
TEST(device_name, drives_past_the_26th_open_by_their_library_names) {
  // No host disks are listed, so the 28 images take drive numbers 0 to 27 in creation order, as
  // each assert demands.
  platform::set_system_roots("/nonexistent-sys", "/dev");
  std::vector<std::string> more;
  for (int n = 0; n < 28; ++n) {
    more.push_back((test_files::get().folder() / ("drive" + std::to_string(n) + ".img")).string());
    std::ofstream(more.back(), std::ios::binary).close();
    std::filesystem::resize_file(more.back(), 1 << 20);
    // Writes "drive n" at byte 512, the start of sector 1. resize_file has already zero-filled the
    // file, so the bytes after the text read as zero.
    std::fstream(more.back(), std::ios::in | std::ios::out | std::ios::binary).seekp(512) << "drive " << n;
    ASSERT_EQ(platform::attach_image(more.back()), n);
  }
  for (int n : {10, 11, 26, 27}) {
    // library_device_name(n, 0) gives drive n's whole-disk library name, the form whose letters
    // change past drive 26.
    const std::string name = platform::library_device_name(n, 0);
    SCOPED_TRACE(name);
    std::unique_ptr<platform::device> dev = platform::device::open(name);
    ASSERT_TRUE(dev);
    // "drive 10" through "drive 27" are all exactly 8 characters, so an 8-byte read covers the
    // whole tag.
    EXPECT_EQ(read_text(*dev, 512, 8), "drive " + std::to_string(n));
  }
  for (const std::string& file : more) std::filesystem::remove(file);
}
