/*
 * Tests the sector-level disk layer. disk_open_all opens every attached drive into a numbered
 * table and traces it, and disk_read_sectors and disk_refresh return status codes for that table.
 * locate_volume maps names to a disk, a partition and a start sector. disk_lock serialises access
 * to the drives, a background media poll marks drives whose medium is gone, and disk_table_hold_c
 * defers reopening while a hold is alive. The fixture attaches four images in a fixed order before
 * opening the table, captures the trace from stdout, and closes every drive in TearDown.
 */
#include "engines/disk/disk_access.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "engines/disk/disk_lock.h"
#include "engines/trace.h"
#include "platform/device_name.h"
#include "platform/drive_list.h"
#include "test_disk.h"
#include "test_files.h"

using namespace std::chrono_literals;

namespace {

// Drives: 0 = mbr.img, 1 = gpt.img, 2 = an image with 4096-byte sectors, 3 = a removable "card".
class disk_access : public ::testing::Test {
 protected:
  void SetUp() override {
    mbr_ = test_files::get().fixture("mbr.img");
    gpt_ = test_files::get().fixture("gpt.img");
    REQUIRE_FIXTURE(test_files::get().fixtures());
    platform::set_system_roots("/nonexistent-sys", "/dev");
    wide_ = (test_files::get().folder() / "wide.img").string();
    card_ = (test_files::get().folder() / "card.img").string();
    test_disk wide(512, 4096);
    wide.entry(0, 0, 0xEE, 1, 511);
    wide.gpt(1, 2, 32, 6, 505);
    std::ofstream(wide_, std::ios::binary)
        .write(reinterpret_cast<const char*>(wide.bytes.data()), wide.bytes.size());
    // The card starts at 1 MiB so it reads like an ordinary drive until a test shrinks it.
    set_card_size(1 << 20);
    // This attach order gives the drive numbers listed in the class comment, so it must match
    // them.
    for (const std::string& image : {mbr_, gpt_, wide_, card_}) ASSERT_GE(platform::attach_image(image), 0);
    set_trace_output(trace_output::standard_output);
    // Stdout is captured around disk_open_all alone, so trace_ holds only the table lines.
    testing::internal::CaptureStdout();
    count_ = disk_open_all();
    trace_ = testing::internal::GetCapturedStdout();
  }
  void TearDown() override { disk_close_all(); }
  // Opening in append mode creates the file if it is missing without truncating it, and
  // resize_file then sets the exact size. Size 0 leaves the card with no readable sectors.
  void set_card_size(uintmax_t bytes) {
    std::ofstream(card_, std::ios::app).close();
    std::filesystem::resize_file(card_, bytes);
  }
  std::string mbr_, gpt_, wide_, card_, trace_;
  int count_ = 0;
};

}  // namespace

TEST_F(disk_access, opens_every_drive_and_traces_the_table) {
  EXPECT_EQ(count_, 4);
  // 48MB is 98304 sectors of 512 bytes (50331648 bytes), and the GPT image has half as many.
  EXPECT_NE(trace_.find("Disk# 0 <== " + mbr_ + " (48MB, 512 bytes * 98304 sectors)\n"), std::string::npos)
      << trace_;
  EXPECT_NE(trace_.find("Disk# 1 <== " + gpt_ + " (24MB, 512 bytes * 49152 sectors)\n"), std::string::npos)
      << trace_;
  // The 4096-byte-sector image is traced as Not Ready yet still counted among the four opened
  // drives.
  EXPECT_NE(trace_.find("Disk# 2 <== " + wide_ + " (Not Ready)\n"), std::string::npos) << trace_;

  // With tracing off, a reopen opens the same four drives and prints nothing.
  set_trace_output(trace_output::off);
  testing::internal::CaptureStdout();
  EXPECT_EQ(disk_reopen_all(), 4);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(disk_access, read_return_codes) {
  // 128 sectors × 512 = 65536 bytes, the largest accepted request; the extra 512 bytes are spare
  // room.
  uint8_t buffer[65536 + 512];
  EXPECT_EQ(disk_read_sectors(0, buffer, 2048, 1), disk_read_ok);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer) + 3, 8), "mkfs.fat");
  EXPECT_EQ(disk_read_sectors(0, buffer, 77824, 128), disk_read_ok);  // 64 KiB: the largest request
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer) + 3, 8), "NTFS    ");

  struct case_s {
    const char* name;
    uint8_t drive;
    uint32_t sector;
    uint8_t count;
    int code;
  };
  // 129 is the first count over the limit. Drive 4 lies past the four open drives, and drive 2 is
  // open but refused for its sector size. For mbr.img, 98304 is the first sector past the end and
  // 98303 + 2 runs one sector over, so range errors give failed while drive problems give
  // unavailable.
  const case_s cases[] = {
      {"129 sectors", 0, 0, 129, disk_read_too_large},
      {"255 sectors", 0, 0, 255, disk_read_too_large},
      {"drive past the table", 4, 0, 1, disk_read_unavailable},
      {"drive 255", 255, 0, 1, disk_read_unavailable},
      {"4096-byte sectors", 2, 0, 1, disk_read_unavailable},
      {"past the end", 0, 98304, 1, disk_read_failed},
      {"running over the end", 0, 98303, 2, disk_read_failed},
      {"far past the end", 0, 0xFFFFFFFF, 1, disk_read_failed},
  };
  for (const case_s& c : cases)
    EXPECT_EQ(disk_read_sectors(c.drive, buffer, c.sector, c.count), c.code) << c.name;
}

// A read that finds the drive busy with another (a failing sector can hold it for longer than
// any fixed wait) waits its turn and reads, rather than calling the drive unavailable.
TEST_F(disk_access, a_read_waits_for_a_busy_drive) {
  // held is set only after the lock is taken, so the spin below guarantees the read starts while
  // the drive is busy.
  std::atomic<bool> held{false};
  std::thread holder([&] {
    std::lock_guard<std::timed_mutex> guard(disk_lock());
    held = true;
    std::this_thread::sleep_for(3500ms);  // longer than the wait reads used to give up after
  });
  while (!held) std::this_thread::yield();
  uint8_t buffer[512];
  // The read blocks until the holder releases the lock after 3.5 s and then succeeds; the refresh
  // after it must also succeed.
  EXPECT_EQ(disk_read_sectors(0, buffer, 0, 1), disk_read_ok);
  EXPECT_EQ(disk_refresh(0), 0);
  holder.join();
}

TEST_F(disk_access, refresh_reports_the_status) {
  EXPECT_EQ(disk_refresh(0), 0);
  EXPECT_EQ(disk_refresh(2), disk_not_ready);  // 4096-byte sectors: never usable
  EXPECT_EQ(disk_refresh(4), disk_not_ready);
  // Removing every write bit should make drive 1 report write protection.
  std::filesystem::permissions(gpt_,
                               std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
                                   std::filesystem::perms::others_write,
                               std::filesystem::perm_options::remove);
  if (access(gpt_.c_str(), W_OK) != 0) {  // root may write anyway
    EXPECT_EQ(disk_refresh(1), disk_write_protected);
  }
  // Owner write is put back so later tests and runs can still write the fixture.
  std::filesystem::permissions(gpt_, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
}

// The media poll marks a drive whose medium went away; drive 0 is never polled.
TEST_F(disk_access, removed_medium_makes_reads_unavailable_until_refresh) {
  uint8_t buffer[512];
  // Drive 3 has to read fine first, so that the later unavailable result comes from the shrink.
  ASSERT_EQ(disk_read_sectors(3, buffer, 0, 1), disk_read_ok);
  set_card_size(0);
  // The poll runs on its own schedule, so the loop checks every 50 ms for up to 10 s before the
  // final expectation.
  auto deadline = std::chrono::steady_clock::now() + 10s;
  while (disk_read_sectors(3, buffer, 0, 1) != disk_read_unavailable &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(50ms);
  EXPECT_EQ(disk_read_sectors(3, buffer, 0, 1), disk_read_unavailable);
  // Once the size is restored, disk_refresh(3) reports 0 and reads succeed again.
  set_card_size(1 << 20);
  EXPECT_EQ(disk_refresh(3), 0);
  EXPECT_EQ(disk_read_sectors(3, buffer, 0, 1), disk_read_ok);
}

// Drives past the tenth, and past the 26th (where the NTFS library's names take a second letter),
// read like the first: 24 more images make drives 4 to 27, each with its number in sector 1.
TEST_F(disk_access, drives_past_the_tenth_read_like_the_first) {
  set_trace_output(trace_output::off);
  std::vector<std::string> more;
  // The fixture already holds drives 0 to 3, so these 24 images must become drives 4 to 27, and
  // the reopen below must open all 28.
  for (int n = 4; n < 28; ++n) {
    more.push_back((test_files::get().folder() / ("drive" + std::to_string(n) + ".img")).string());
    std::ofstream(more.back(), std::ios::binary).close();
    std::filesystem::resize_file(more.back(), 1 << 20);
    std::fstream(more.back(), std::ios::in | std::ios::out | std::ios::binary).seekp(512) << "drive " << n;
    ASSERT_EQ(platform::attach_image(more.back()), n);
  }
  EXPECT_EQ(disk_reopen_all(), 28);
  for (int n : {10, 11, 26, 27}) {
    SCOPED_TRACE(n);
    char buffer[512];
    EXPECT_EQ(disk_refresh(uint8_t(n)), 0);
    ASSERT_EQ(disk_read_sectors(uint8_t(n), buffer, 1, 1), disk_read_ok);
    // std::string(buffer) stops at the first zero byte, which resize_file left right after the
    // tag.
    EXPECT_EQ(std::string(buffer), "drive " + std::to_string(n));
    int disk = -1, partition = -1;
    uint32_t start = 1;
    const std::string library_name = platform::library_device_name(n, 0);
    // Both the image path and the library name must locate to disk n; more[n - 4] is used because
    // the vector starts at drive 4.
    for (const std::string& name : {more[size_t(n - 4)], library_name}) {
      ASSERT_EQ(locate_volume(QString::fromStdString(name), &disk, &partition, &start), 0) << name;
      EXPECT_EQ(disk, n) << name;
    }
  }
  for (const std::string& file : more) std::filesystem::remove(file);
}

// A reopen asked for while a scan holds the table waits for the hold's end: the drives keep their
// handles and numbers meanwhile (a drive attached since comes after).
TEST_F(disk_access, a_held_table_is_reopened_when_the_hold_ends) {
  set_trace_output(trace_output::off);
  const std::string more = (test_files::get().folder() / "held.img").string();
  std::ofstream(more, std::ios::binary).close();
  std::filesystem::resize_file(more, 1 << 20);
  char buffer[512];
  {
    // While the hold lives, the image attaches as drive 4 but the reopen is put off: it returns
    // the old count of 4 and drive 4 has no path yet.
    const disk_table_hold_c hold;
    ASSERT_EQ(platform::attach_image(more), 4);
    EXPECT_EQ(disk_reopen_all(), 4);
    EXPECT_EQ(disk_drive_path(4), "");
    EXPECT_EQ(disk_drive_path(0), mbr_);
    EXPECT_EQ(disk_read_sectors(0, buffer, 0, 1), disk_read_ok) << "the held drive stays open";
  }
  // The hold's destructor performs the deferred reopen, so the new drive is open as soon as the
  // block ends.
  EXPECT_EQ(disk_drive_path(4), more) << "reopened when the hold ended";
  EXPECT_EQ(disk_read_sectors(4, buffer, 0, 1), disk_read_ok);
  std::filesystem::remove(more);
}

TEST_F(disk_access, locate_volume_on_images) {
  struct case_s {
    std::string name;
    int disk, partition;
    uint32_t start;
  };
  // A trailing '/' after "#5" is accepted, and hdb0 names the whole GPT disk starting at sector 0.
  const case_s cases[] = {
      {mbr_ + "#1", 0, 1, 2048},  {mbr_ + "#5", 0, 5, 77824}, {gpt_ + "#2", 1, 2, 18432},
      {"/dev/hda5", 0, 5, 77824}, {"/dev/hdb0", 1, 0, 0},     {mbr_ + "#5/", 0, 5, 77824},
  };
  for (const case_s& c : cases) {
    SCOPED_TRACE(c.name);
    int disk = -1, partition = -1;
    uint32_t start = 1;
    ASSERT_EQ(locate_volume(QString::fromStdString(c.name), &disk, &partition, &start), 0);
    EXPECT_EQ(disk, c.disk);
    EXPECT_EQ(partition, c.partition);
    EXPECT_EQ(start, c.start);
  }
  int disk, partition;
  uint32_t start;
  // A partition that does not exist, a missing image and an unknown library drive letter all
  // return -1.
  for (const std::string& bad : {mbr_ + "#7", std::string("/nonexistent.img#1"), std::string("/dev/hdz1")})
    EXPECT_EQ(locate_volume(QString::fromStdString(bad), &disk, &partition, &start), -1) << bad;
}
