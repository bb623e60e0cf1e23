/*
 * Checks how a volume item is named for the user and whether its free space is known.
 */
#include "devices/volume_text.h"

#include <gtest/gtest.h>

#include "devices/volume_item.h"

namespace {

volume_item_s item(const char* device, const char* shown, const char* label) {
  volume_item_s v;
  v.device_name = v.volume_guid_path = device;
  v.display_path = shown;
  v.label = label;
  return v;
}

}  // namespace

TEST(volume_text, name_shows_label_and_where_a_user_finds_the_volume) {
  struct case_s {
    volume_item_s volume;
    const char* name;
    bool free_known;
  } cases[] = {
      {item("/dev/sdb1", "/media/u/DATA", "DATA"), "DATA (/media/u/DATA)", true},
      {item("/dev/sdb2", "/mnt/backup", ""), "Local Disk (/mnt/backup)", true},
      {item("/dev/sda1", "/", ""), "Local Disk (/)", true},
      {item("/dev/sdc1", "/dev/sdc1", "STICK"), "STICK (/dev/sdc1)", false},  // unmounted node
      {item("/srv/images/disk.img#2", "/srv/images/disk.img#2", ""), "Local Disk (disk.img#2)", false},
      {item("/srv/images/fat32.img", "/srv/images/fat32.img", "BARE"), "BARE (fat32.img)", false},
  };
  for (const case_s& c : cases) {
    EXPECT_EQ(volume_display_name(c.volume, "Local Disk"), QString(c.name)) << c.name;
    EXPECT_EQ(volume_free_space_known(c.volume), c.free_known) << c.name;
  }
}
