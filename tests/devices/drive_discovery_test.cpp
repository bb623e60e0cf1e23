/*
 * Tests building the drive list from drive_facts_s records. enumerate_drives refills the shared
 * list behind drive_items(), putting a header entry with an empty path and no geometry first and
 * then one entry per usable drive. drive_item_from_facts copies the size and derives a CHS
 * geometry, using reported heads and sectors per track when present and 255 × 63 otherwise.
 * platform::drives and platform::query_drive are checked against a recorded sysfs tree.
 */
#include "devices/drive_discovery.h"

#include <gtest/gtest.h>

#include <QStringList>

#include "platform/drive_facts.h"
#include "platform/drive_list.h"

using platform::drive_facts_s;

namespace {

// Builds a known drive with the given size. The sector size and geometry fields keep the struct's
// defaults, which the refresh test shows come out as 512-byte sectors.
drive_facts_s drive(const std::string& path, uint64_t size, bool ready = true) {
  drive_facts_s f;
  f.path = path;
  f.known = true;
  f.ready = ready;
  f.size = size;
  return f;
}

// Collects the listed paths in order, with the header's empty path first.
QStringList listed_paths() {
  QStringList paths;
  for (const drive_item_s& d : *drive_items()) paths << d.path;
  return paths;
}

}  // namespace

// No limit of ten: an eleventh and a 30th drive are listed like the first.
TEST(drive_discovery, header_then_every_drive) {
  std::vector<drive_facts_s> facts;
  for (int i = 0; i < 30; ++i) facts.push_back(drive("/drives/" + std::to_string(i), 1 << 20));
  ASSERT_EQ(enumerate_drives(facts), 0);
  ASSERT_EQ(drive_items()->size(), 31u);  // header + 30
  EXPECT_EQ(drive_items()->front().geometry, nullptr);
  EXPECT_TRUE(drive_items()->front().path.isEmpty());
  // Index 11 holds /drives/10 because index 0 is the header.
  EXPECT_EQ((*drive_items())[11].path, "/drives/10");
  EXPECT_EQ(drive_items()->back().path, "/drives/29");
}

TEST(drive_discovery, unknown_drive_ends_the_walk_an_empty_reader_does_not) {
  // sdb is not ready and is skipped, but the walk goes on to sdc. The default-constructed facts
  // are not known and end the walk, so sdd is never listed.
  std::vector<drive_facts_s> facts = {drive("/dev/sda", 1 << 20), drive("/dev/sdb", 0, false),
                                      drive("/dev/sdc", 1 << 20), drive_facts_s{},
                                      drive("/dev/sdd", 1 << 20)};
  enumerate_drives(facts);
  EXPECT_EQ(listed_paths(), (QStringList{"", "/dev/sda", "/dev/sdc"}));
  // An empty input still leaves the header entry.
  enumerate_drives({});
  EXPECT_EQ(listed_paths(), QStringList{""});
}

TEST(drive_discovery, geometry_from_size) {
  struct case_s {
    uint64_t size;
    uint32_t bytes_per_sector, heads, sectors_per_track;
    int64_t cylinders;
    uint32_t want_heads, want_spt;
  };
  // 255 × 63 = 16065 sectors per cylinder, which is 8225280 bytes at 512 bytes a sector; 1000
  // cylinders fill 8225280000 exactly. With 64 × 32 heads and sectors, a cylinder is 1 MiB, so 1
  // GiB gives 1024. At 4096-byte sectors a cylinder is 65802240 bytes, and 1 GiB / 65802240 ≈ 16.3
  // rounds up to 17.
  const case_s cases[] = {
      {8225280000ull, 512, 0, 0, 1000, 255, 63},  // 1000 × 255 × 63 × 512 exactly
      {8225280512ull, 512, 0, 0, 1001, 255, 63},  // one sector more: rounded up
      {24ull << 20, 512, 0, 0, 4, 255, 63},       // small image: not size 0
      {1ull << 30, 512, 64, 32, 1024, 64, 32},    // HDIO_GETGEO answered
      {1ull << 30, 4096, 0, 0, 17, 255, 63},      // 4096-byte sectors
  };
  for (const case_s& c : cases) {
    drive_facts_s f = drive("/dev/x", c.size);
    f.bytes_per_sector = c.bytes_per_sector;
    f.heads = c.heads;
    f.sectors_per_track = c.sectors_per_track;
    drive_item_s item = drive_item_from_facts(f);
    SCOPED_TRACE(c.size);
    EXPECT_EQ(item.size, c.size);
    ASSERT_NE(item.geometry, nullptr);
    EXPECT_EQ(item.geometry->cylinders, c.cylinders);
    EXPECT_EQ(item.geometry->tracks_per_cylinder, c.want_heads);
    EXPECT_EQ(item.geometry->sectors_per_track, c.want_spt);
    EXPECT_EQ(item.geometry->bytes_per_sector, c.bytes_per_sector);
  }
}

TEST(drive_discovery, geometry_outlives_a_refresh) {
  enumerate_drives({drive("/dev/sda", 1 << 20)});
  const disk_geometry_s* kept = drive_items()->at(1).geometry;
  // The refresh hands out a new geometry, but the old pointer must stay readable, so code that
  // kept it during a refresh does not read freed memory.
  enumerate_drives({drive("/dev/sda", 2 << 20)});
  EXPECT_NE(drive_items()->at(1).geometry, kept);
  EXPECT_EQ(kept->bytes_per_sector, 512u);  // still readable
}

TEST(drive_discovery, recorded_system_drives) {
  // The recorded tree under tests/data lists five drives under the made-up /recorded/dev root.
  platform::set_system_roots(std::string(TOVADRIN_SOURCE_DIR) + "/tests/data/sysfs_basic/sys",
                             "/recorded/dev");
  std::vector<std::string> paths;
  for (const platform::drive_s& d : platform::drives()) paths.push_back(d.path);
  EXPECT_EQ(paths,
            (std::vector<std::string>{"/recorded/dev/mmcblk0", "/recorded/dev/nvme0n1", "/recorded/dev/sda",
                                      "/recorded/dev/sdb", "/recorded/dev/loop1"}));
  drive_facts_s nvme = platform::query_drive(1);  // node absent: sysfs answers
  EXPECT_TRUE(nvme.known);
  EXPECT_EQ(nvme.size, 1000215216ull * 512);
  // The size is counted in 512-byte units even though the drive reports 4096-byte sectors.
  EXPECT_EQ(nvme.bytes_per_sector, 4096u);
  // Index 9 lies past the five drives, so the facts come back marked unknown.
  EXPECT_FALSE(platform::query_drive(9).known);
}
