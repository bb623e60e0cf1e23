/*
 * Tests how a command-line device argument becomes a volume or a drive record: "image#N" names one
 * partition of an image file as a volume, and a bare image path names a whole drive. The fixture
 * points the system roots at a sysfs folder that does not exist, so attached images are the only
 * drives and their numbers come from attach order. volume_from_argument and drive_from_argument
 * fill the record and return true, or return false with an error that begins with the argument.
 * Volume lookups leave their image attached, which is why disk numbers can be checked with
 * platform::find_drive afterwards.
 */
#include "devices/device_argument.h"

#include <gtest/gtest.h>

#include "platform/drive_list.h"
#include "test_files.h"

namespace {

class device_argument : public ::testing::Test {
 protected:
  void SetUp() override {
    mbr_ = test_files::get().fixture("mbr.img");
    gpt_ = test_files::get().fixture("gpt.img");
    REQUIRE_FIXTURE(test_files::get().fixtures());
    // With no host disks listed, drive numbers depend only on which images get attached, and
    // "/dev/..." names can never resolve to a host device.
    platform::set_system_roots("/nonexistent-sys", "/dev");
  }
  QString q(const std::string& s) { return QString::fromStdString(s); }
  std::string mbr_, gpt_;
};

}  // namespace

TEST_F(device_argument, image_partitions_become_volumes) {
  struct case_s {
    std::string argument;
    const char* file_system;
    const char* label;
    int partition;
    uint64_t total;
  };
  const case_s cases[] = {
      {mbr_ + "#1", "FAT32", "MBRFAT32", 1, 73728ull * 512},
      {mbr_ + "#5", "NTFS", "MBRNTFS", 5, 16384ull * 512},
      {gpt_ + "#1", "FAT16", "GPTFAT16", 1, 16384ull * 512},
      {gpt_ + "#2", "NTFS", "GPTNTFS", 2, 20480ull * 512},
  };
  for (const case_s& c : cases) {
    SCOPED_TRACE(c.argument);
    volume_item_s v;
    QString error;
    // The assert stops this case at the first failure and shows the error, so the field checks
    // below never read a half-filled record.
    ASSERT_TRUE(volume_from_argument(q(c.argument), &v, &error)) << error.toStdString();
    EXPECT_EQ(v.device_name, q(c.argument));
    EXPECT_EQ(v.volume_guid_path, v.device_name);
    EXPECT_EQ(v.display_path, v.device_name);
    EXPECT_EQ(v.file_system, c.file_system);
    EXPECT_EQ(v.label, c.label);
    EXPECT_EQ(v.partition_number, c.partition);
    EXPECT_EQ(v.total_bytes, c.total);
    EXPECT_EQ(v.free_bytes, 0u);
    // The disk number belongs to the image file alone, the part before '#', so both partitions of
    // one image must report the same drive.
    EXPECT_EQ(v.disk_number, platform::find_drive(c.argument.substr(0, c.argument.find('#'))));
  }
  EXPECT_EQ(platform::drives().size(), 2u);  // each image attached once
}

TEST_F(device_argument, relative_image_names_are_made_absolute) {
  std::filesystem::path here = std::filesystem::current_path();
  // The working directory is switched to the fixture folder so that the bare "mbr.img#5" resolves
  // against it.
  std::filesystem::current_path(std::filesystem::path(mbr_).parent_path());
  volume_item_s v;
  QString error;
  bool ok = volume_from_argument("mbr.img#5", &v, &error);
  // The directory is restored before any assertion, because a failed ASSERT returns early and
  // would otherwise leave the process in the fixture folder for every later test.
  std::filesystem::current_path(here);
  ASSERT_TRUE(ok) << error.toStdString();
  EXPECT_EQ(v.device_name, q(mbr_ + "#5"));
}

TEST_F(device_argument, unusable_volume_arguments_say_why) {
  struct case_s {
    std::string argument;
    const char* says;
  };
  // Each refusal must quote the argument and point somewhere usable: a whole partitioned image and
  // the extended container (#2) both point to #5, and a missing #7 points to #1; "/dev/sdb1" is
  // unknown because no host disks are listed.
  const case_s cases[] = {
      {mbr_, "#5"},         // a partitioned image names its partitions
      {mbr_ + "#2", "#5"},  // the extended container is no volume
      {mbr_ + "#7", "#1"}, {"/dev/sdb1", "no such volume"}, {"/nonexistent/x.img#1", "no such volume"},
  };
  for (const case_s& c : cases) {
    SCOPED_TRACE(c.argument);
    volume_item_s v;
    QString error;
    EXPECT_FALSE(volume_from_argument(q(c.argument), &v, &error));
    // The error has to start with the argument itself, not merely contain it.
    EXPECT_TRUE(error.startsWith(q(c.argument))) << error.toStdString();
    EXPECT_TRUE(error.contains(c.says)) << error.toStdString();
  }
}

TEST_F(device_argument, drives_from_images) {
  drive_item_s d;
  QString error;
  ASSERT_TRUE(drive_from_argument(q(gpt_), &d, &error)) << error.toStdString();
  EXPECT_EQ(d.path, q(gpt_));
  EXPECT_EQ(d.size, 24u << 20);
  // Image drives always carry a geometry, so the dereferences below rely on this check.
  ASSERT_NE(d.geometry, nullptr);
  EXPECT_EQ(d.geometry->bytes_per_sector, 512u);
  EXPECT_EQ(d.geometry->tracks_per_cylinder, 255u);
  EXPECT_EQ(d.geometry->sectors_per_track, 63u);
  EXPECT_EQ(d.geometry->cylinders, 4);  // 49152 sectors / 16065, rounded up
  // A missing path under /dev is refused the same way as an image, with the path at the front of
  // the error.
  EXPECT_FALSE(drive_from_argument("/dev/nonexistent", &d, &error));
  EXPECT_TRUE(error.startsWith("/dev/nonexistent"));
}
