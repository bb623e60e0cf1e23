/*
 * Tests how volume facts become the lists the volume view shows. enumerate_volumes filters the
 * facts into records, then turns records that have a location into display items, sorted by path
 * behind a header row. volume_items returns a snapshot that a caller can keep across later runs.
 * volume_record_from_facts names file systems, and gather_volume_facts builds facts from a
 * recorded /sys tree and mountinfo after set_system_roots points it there.
 */
#include "devices/volume_discovery.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/drive_list.h"
#include "platform/volume_facts.h"

using platform::volume_facts_s;

namespace {

// Node names are reported under the fake /recorded/dev root, which is why dev is used when
// building the expected nodes.
const std::string recorded = std::string(TOVADRIN_SOURCE_DIR) + "/tests/data/sysfs_basic";
const std::string dev = "/recorded/dev/";

// Builds facts for a readable volume. disk and partition default to partition 1 of disk 0, and the
// tests pass -1 for a volume on no single disk.
volume_facts_s fact(const std::string& node, std::vector<std::string> mounts, bool removable, int disk = 0,
                    int partition = 1) {
  volume_facts_s f;
  f.device_name = node;
  f.mount_paths = std::move(mounts);
  f.removable = removable;
  f.readable = true;
  f.disk_number = disk;
  f.partition_number = partition;
  return f;
}

// Collects display paths in list order, the header row included.
QStringList listed_paths() {
  QStringList paths;
  for (const volume_item_s& v : *volume_items()) paths << v.display_path;
  return paths;
}

}  // namespace

TEST(volume_discovery, filters_sort_and_header) {
  volume_facts_s optical = fact("/dev/sr0", {"/media/cd"}, true);
  optical.optical = true;
  volume_facts_s spanning = fact("/dev/dm-0", {"/srv"}, false, -1, -1);  // on no single disk
  volume_facts_s unnamed = fact("", {"/x"}, true);
  volume_facts_s blank_label = fact("/dev/sdc1", {"/media/NO NAME"}, true, 2);
  blank_label.label = "";
  std::vector<volume_facts_s> facts = {
      fact("/dev/sda2", {"/mnt/data/deep"}, false),
      fact("/dev/sda1", {"/"}, false),
      fact("/dev/sdb1", {"/media/u/STICK", "/A"}, true, 1),  // sorts by its first mount path only
      fact("/dev/sda3", {}, false, 0, 3),                    // unmounted: listed under its node
      optical,
      spanning,
      unnamed,
      blank_label,
      fact("/dev/sda10", {"/B"}, false, 0, 10),
  };
  // Of nine facts, the optical one and the one with an empty node drop out, leaving seven records.
  // The spanning volume has disk -1, so six items follow the header. Sorting uses plain character
  // order of the first mount path: "/B" precedes "/dev/sda3", "/media/NO NAME" precedes
  // "/media/u/STICK", and sda10 is placed by its path, not by its partition number.
  ASSERT_EQ(enumerate_volumes(facts), 0);
  EXPECT_EQ(listed_paths(),
            (QStringList{"", "/", "/B", "/dev/sda3", "/media/NO NAME", "/media/u/STICK", "/mnt/data/deep"}));
  EXPECT_EQ(volume_items()->front().device_name, "");
  EXPECT_EQ(volume_items()->front().disk_number, 0);
  // The spanning volume passed the first filter but has no location, so it stays a record only.
  EXPECT_EQ(volume_records()->size(), 7u);
  // Row 3 is the unmounted sda3, which uses its node for both the device name and the volume path.
  const volume_item_s unmounted = volume_items()->at(3);
  EXPECT_EQ(unmounted.device_name, "/dev/sda3");
  EXPECT_EQ(unmounted.volume_guid_path, "/dev/sda3");
  EXPECT_EQ(unmounted.partition_number, 3);

  // A user who cannot read the disks still sees every volume, each marked with the reason.
  for (volume_facts_s& f : facts) {
    // Every fact becomes unreadable. The lists must stay the same, with only each item's flags
    // changing.
    f.readable = false;
    f.read_error = "Permission denied";
  }
  enumerate_volumes(facts);
  EXPECT_EQ(listed_paths(),
            (QStringList{"", "/", "/B", "/dev/sda3", "/media/NO NAME", "/media/u/STICK", "/mnt/data/deep"}));
  // Row 0, the header, is skipped.
  for (size_t row = 1; row < volume_items()->size(); ++row) {
    EXPECT_FALSE(volume_items()->at(row).readable);
    EXPECT_EQ(volume_items()->at(row).read_error, "Permission denied");
  }
}

// The first run lists the header and sda1, and the second lists three rows, yet held still shows
// two. So each run publishes a new list instead of changing the old one.
TEST(volume_discovery, a_held_snapshot_outlives_the_next_run) {
  enumerate_volumes(std::vector<volume_facts_s>{fact("/dev/sda1", {"/"}, false)});
  const volume_list held = volume_items();
  enumerate_volumes(
      std::vector<volume_facts_s>{fact("/dev/sdb1", {"/B"}, false), fact("/dev/sdb2", {"/C"}, false)});
  ASSERT_EQ(held->size(), 2u);
  EXPECT_EQ(held->at(1).device_name, "/dev/sda1");
  EXPECT_EQ(volume_items()->size(), 3u);
}

TEST(volume_discovery, walk_that_cannot_start_leaves_both_lists_empty) {
  enumerate_volumes(std::vector<volume_facts_s>{fact("/dev/sda1", {"/"}, false)});
  // nullopt means facts could not be gathered. The run returns -1 and empties both lists, even of
  // the header, while an empty vector is a successful run that lists the header alone.
  EXPECT_EQ(enumerate_volumes(std::nullopt), -1);
  EXPECT_TRUE(volume_items()->empty());
  EXPECT_TRUE(volume_records()->empty());
  ASSERT_EQ(enumerate_volumes(std::vector<volume_facts_s>{}), 0);
  EXPECT_EQ(volume_items()->size(), 1u);  // the header alone
}

TEST(volume_discovery, file_system_names_from_probe_or_mount) {
  struct case_s {
    const char* type;
    const char* version;
    const char* name;
  };
  // Only vfat consults the version, falling back to "FAT" when it is empty. ntfs and exfat map to
  // fixed names whatever the version, ext4 passes through unchanged, and an empty type stays
  // empty.
  const case_s cases[] = {
      {"vfat", "FAT12", "FAT12"}, {"vfat", "FAT16", "FAT16"}, {"vfat", "FAT32", "FAT32"}, {"vfat", "", "FAT"},
      {"ntfs", "", "NTFS"},       {"exfat", "1.0", "exFAT"},  {"ext4", "1.0", "ext4"},    {"", "", ""}};
  for (const case_s& c : cases) {
    volume_facts_s f = fact("/dev/sdb1", {"/m"}, true);
    f.fs_type = c.type;
    f.fs_version = c.version;
    EXPECT_EQ(volume_record_from_facts(f).file_system, c.name) << c.type << " " << c.version;
  }
}

// Fact gathering over a recorded /sys tree and mountinfo (device nodes do not exist, so the file
// system comes from the mount where there is one).
TEST(volume_discovery, recorded_system_facts) {
  // The roots are process-wide, so gathering below reads the recorded tree until they are set
  // again at the end.
  platform::set_system_roots(recorded + "/sys", "/recorded/dev");
  std::optional<std::vector<volume_facts_s>> facts = platform::gather_volume_facts(recorded + "/mountinfo");
  ASSERT_TRUE(facts);
  struct expected_s {
    std::string node;
    std::vector<std::string> mounts;
    const char* fs_type;
    bool removable;
    int disk;
    int partition;
    uint64_t start;
  };
  // Disks are numbered in this order: mmcblk0, nvme0n1, sda, sdb, then loop1, which shows up as a
  // whole device with partition 0 and start 0. Starts are in sectors. Unmounted partitions come
  // with an empty fs_type.
  const expected_s want[] = {
      {dev + "mmcblk0p1", {}, "", true, 0, 1, 8192},
      {dev + "nvme0n1p1", {"/boot/efi"}, "vfat", false, 1, 1, 2048},
      {dev + "nvme0n1p2", {"/"}, "ext4", false, 1, 2, 1050624},
      {dev + "sda1", {"/mnt/win"}, "ntfs", false, 2, 1, 2048},
      {dev + "sda5", {"/media/u/DATA ONE"}, "", false, 2, 5, 1052672},
      {dev + "sda6", {}, "", false, 2, 6, 1259520},
      {dev + "sdb1", {"/media/u/STICK", "/A"}, "vfat", true, 3, 1, 2048},
      {dev + "loop1", {"/mnt/floppy"}, "vfat", false, 4, 0, 0},
  };
  ASSERT_EQ(facts->size(), std::size(want));
  for (size_t i = 0; i < facts->size(); ++i) {
    const volume_facts_s& f = (*facts)[i];
    SCOPED_TRACE(f.device_name);
    EXPECT_EQ(f.device_name, want[i].node);
    EXPECT_EQ(f.mount_paths, want[i].mounts);
    EXPECT_EQ(f.fs_type, want[i].fs_type);
    EXPECT_EQ(f.removable, want[i].removable);
    EXPECT_EQ(f.disk_number, want[i].disk);
    EXPECT_EQ(f.partition_number, want[i].partition);
    EXPECT_EQ(f.start_sector, want[i].start);
    // Readable is expected only when the test runs as root.
    EXPECT_EQ(f.readable, geteuid() == 0);
  }
  // Unmounted: the partition's size, nothing free.
  EXPECT_EQ((*facts)[5].total_bytes, 409600ull * 512);
  EXPECT_EQ((*facts)[5].free_bytes, 0u);

  // With a /sys root that does not exist, gathering fails as a whole and returns nullopt rather
  // than an empty list.
  platform::set_system_roots("/nonexistent-sys", "/dev");
  EXPECT_FALSE(platform::gather_volume_facts(recorded + "/mountinfo"));
}
