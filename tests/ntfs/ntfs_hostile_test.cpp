// The NTFS library on broken volumes and with a misbehaving helper: every scan and write ends with
// a result, the program goes on, and a helper fault leaves a log line.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "ntfs_fixture.h"
#include "ntfs_helper_link.h"
#include "ntfs_image_patch.h"
#include "ntfs_log.h"

namespace {

class NtfsHelperFault : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("XDG_STATE_HOME", state_.path().c_str(), 1);
    device_ = state_.path() + "/device.img";
    std::ofstream(device_) << std::string(4096, '\0');
    ntfs_helper_link_c::set_program(TOVADRIN_BINARY_DIR "/bin/fake_ntfs_helper");
  }
  void TearDown() override {
    ntfs_helper_link_c::set_program("");
    ntfs_helper_link_c::set_time_limit(60000);
    unsetenv("FAKE_NTFS_HELPER");
  }
  std::string log() const { return read_file(ntfs_log_path()); }

  temp_folder_c state_;
  std::string device_;
};

TEST_F(NtfsHelperFault, ListingEndsWithWhatCameBeforeTheFaultAndALogLine) {
  const struct {
    const char* mode;
    int records;
    const char* logged;
  } cases[] = {
      {"crash-listing", 3, "signal 6"},
      {"hang-listing", 2, "no answer within 0.5 s"},
      {"malformed", 0, "malformed"},
      {"outside-batch", 2, "malformed record list"},
      {"wrong-end", int(ntfs_protocol::batch_records), "malformed record list"},
      {"cut-record", 2, "stopped answering"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    std::filesystem::remove(ntfs_log_path());
    setenv("FAKE_NTFS_HELPER", c.mode, 1);
    ntfs_scan_context_s context{};
    ASSERT_EQ(ntfs_scan_startup(device_.c_str(), &context), 0);
    // Only a helper that hangs is waited for to the limit; the start had the normal one.
    ntfs_helper_link_c::set_time_limit(500);
    std::map<uint64_t, ntfs_record_s> records;
    testing::internal::CaptureStderr();
    for (ntfs_record_s record; ntfs_scan_next(&context, &record);) records[record.number] = record;
    const std::string err = testing::internal::GetCapturedStderr();
    ntfs_scan_release(&context);
    ntfs_helper_link_c::set_time_limit(60000);
    EXPECT_EQ(static_cast<int>(records.size()), c.records);
    if (!records.empty()) {
      EXPECT_EQ(records.begin()->first, 16u);
      EXPECT_EQ(records.rbegin()->first, 16u + records.size() - 1) << "in order, none from past the batch";
    }
    EXPECT_NE(log().find("while listing records"), std::string::npos) << log();
    EXPECT_NE(log().find(c.logged), std::string::npos) << log();
    EXPECT_EQ(err.rfind("ERROR: [", 0), 0u) << err;
  }
}

TEST_F(NtfsHelperFault, NoAnswerAtStartIsAStartupFailure) {
  setenv("FAKE_NTFS_HELPER", "hang-start", 1);
  ntfs_helper_link_c::set_time_limit(500);  // it never answers, however long the wait
  ntfs_scan_context_s context{};
  EXPECT_EQ(ntfs_scan_startup(device_.c_str(), &context), ntfs_error_no_answer);
  EXPECT_EQ(context.open, 0u);
}

TEST_F(NtfsHelperFault, ACrashWhileWritingFailsThatFileAndTheNextWriteStartsAfresh) {
  setenv("FAKE_NTFS_HELPER", "crash-reading", 1);
  setenv("FAKE_NTFS_MARKER", (state_.path() + "/crashed").c_str(), 1);
  ntfs_scan_context_s context{};
  ASSERT_EQ(ntfs_scan_startup(device_.c_str(), &context), 0);
  const std::string target = state_.path() + "/out";
  testing::internal::CaptureStderr();
  EXPECT_NE(ntfs_recover_file(&context, 17, target.c_str(), nullptr), 0);
  testing::internal::GetCapturedStderr();
  EXPECT_FALSE(std::filesystem::exists(target));
  EXPECT_NE(log().find("while writing record 17"), std::string::npos) << log();
  EXPECT_EQ(ntfs_recover_file(&context, 17, target.c_str(), nullptr), 0);
  EXPECT_EQ(read_file(target), "0123456789");
  ntfs_scan_release(&context);
  unsetenv("FAKE_NTFS_MARKER");
}

// A destination that fills part-way through a file fails that file; the rest of its data is still
// taken from the helper, so the next file comes out whole and not from the last one's leftovers.
TEST_F(NtfsHelperFault, ADestinationFullMidFileLeavesTheNextFileIntact) {
  ntfs_scan_context_s context{};
  ASSERT_EQ(ntfs_scan_startup(device_.c_str(), &context), 0);
  const std::string full = state_.path() + "/full", next = state_.path() + "/next";
  // Writes past the seventh byte fail with EFBIG, as on a full disk (the helper already runs).
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit normal{};
  getrlimit(RLIMIT_FSIZE, &normal);
  rlimit small = normal;
  small.rlim_cur = 7;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  int32_t why = 0;
  const int rc = ntfs_recover_file(&context, 17, full.c_str(), &why);
  setrlimit(RLIMIT_FSIZE, &normal);
  EXPECT_NE(rc, 0);
  EXPECT_EQ(why, EFBIG);
  EXPECT_FALSE(std::filesystem::exists(full));
  EXPECT_EQ(ntfs_recover_file(&context, 18, next.c_str(), nullptr), 0);
  EXPECT_EQ(read_file(next), "0123456789");
  ntfs_scan_release(&context);
}

// Broken copies of the fixture image.
class NtfsBrokenImage : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string reason;
    if (!load_ntfs_fixture(fixture_, reason)) GTEST_SKIP() << reason;
    setenv("XDG_STATE_HOME", dir_.path().c_str(), 1);
    image_ = dir_.path() + "/broken.img";
    std::filesystem::copy_file(fixture_.image, image_);
  }
  // Scans, writes every deleted file out, and checks what came back is well-formed.
  void scan_and_write(std::map<uint64_t, ntfs_record_s>& records) {
    ntfs_scan_context_s context{};
    if (ntfs_scan_startup(image_.c_str(), &context) < 0) return;
    ntfs_record_s record;
    while (ntfs_scan_next(&context, &record)) {
      EXPECT_NE(record.name[0], 0);
      records[record.number] = record;
    }
    for (const auto& [number, r] : records) {
      if ((r.flags & ntfs_record_deleted) && (r.flags & ntfs_record_file))
        ntfs_recover_file(&context, number, (dir_.path() + "/out").c_str(), nullptr);
    }
    ntfs_scan_release(&context);
  }

  ntfs_fixture_s fixture_;
  temp_folder_c dir_;
  std::string image_;
};

TEST_F(NtfsBrokenImage, TruncatedImagesEndWithAResult) {
  const uint64_t size = std::filesystem::file_size(fixture_.image);
  for (uint64_t cut : {uint64_t(4096), uint64_t(1) << 20, size / 2, size - 4096}) {
    SCOPED_TRACE(cut);
    std::filesystem::resize_file(image_, cut);
    std::map<uint64_t, ntfs_record_s> records;
    scan_and_write(records);
    std::filesystem::remove(image_);
    std::filesystem::copy_file(fixture_.image, image_);
  }
}

TEST_F(NtfsBrokenImage, AZeroedMasterFileTableListsNothing) {
  ASSERT_TRUE(zero_mft(image_, 256 * 1024));
  std::map<uint64_t, ntfs_record_s> records;
  scan_and_write(records);
  EXPECT_TRUE(records.empty());
}

TEST_F(NtfsBrokenImage, ParentLoopsAreListedAsTheyAre) {
  std::map<uint64_t, ntfs_record_s> before;
  ASSERT_TRUE(scan_all(image_, before));
  uint64_t gone = 0, sub = 0;
  for (const auto& [number, r] : before) {
    const std::string path = ntfs_record_path(before, number);
    if (path == "gone") gone = number;
    if (path == "gone/sub") sub = number;
  }
  ASSERT_TRUE(gone && sub);
  ASSERT_TRUE(set_name_parent(image_, gone, sub));
  std::map<uint64_t, ntfs_record_s> records;
  scan_and_write(records);
  ASSERT_TRUE(records.count(gone) && records.count(sub));
  EXPECT_EQ(records[gone].parent, sub);
  EXPECT_EQ(records[sub].parent, gone);
  EXPECT_EQ(ntfs_record_path(records, sub), "");  // the walk up ends instead of looping
}

}  // namespace
