// The NTFS library on the fixture image: what it lists and what it writes out.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "ntfs_fixture.h"
#include "ntfs_helper_link.h"

namespace {

class NtfsScan : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string reason;
    if (!load_ntfs_fixture(fixture_, reason)) GTEST_SKIP() << reason;
    ASSERT_TRUE(scan_all(fixture_.image, records_));
  }
  const ntfs_record_s* find(const std::string& path) const {
    for (const auto& [number, record] : records_) {
      if (ntfs_record_path(records_, number) == path) return &record;
    }
    return nullptr;
  }

  ntfs_fixture_s fixture_;
  std::map<uint64_t, ntfs_record_s> records_;
};

TEST_F(NtfsScan, ListsEveryEntryUnderItsDirectoryWithSizeAndTimes) {
  for (const auto& e : fixture_.entries) {
    SCOPED_TRACE(e.path);
    const ntfs_record_s* r = find(e.path);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ((r->flags & ntfs_record_deleted) != 0, e.deleted);
    EXPECT_EQ(r->flags & (ntfs_record_directory | ntfs_record_file),
              e.directory ? ntfs_record_directory : ntfs_record_file);
    if (!e.directory) {
      EXPECT_EQ(r->size, e.size);
    }
    EXPECT_EQ(r->modified, e.modified);
    EXPECT_EQ(r->created, e.created);
  }
}

TEST_F(NtfsScan, EveryRecordIsNamedOfOneKindAndInsideTheTable) {
  ntfs_scan_context_s context{};
  ASSERT_EQ(ntfs_scan_startup(fixture_.image.c_str(), &context), 0);
  ntfs_record_s record;
  int64_t previous = -1;
  while (ntfs_scan_next(&context, &record)) {
    EXPECT_GT(static_cast<int64_t>(record.number), previous);
    previous = static_cast<int64_t>(record.number);
    EXPECT_LT(static_cast<int64_t>(record.number), context.total);
    EXPECT_NE(record.name[0], 0) << record.number;
    EXPECT_NE((record.flags & ntfs_record_directory) != 0, (record.flags & ntfs_record_file) != 0)
        << record.number;
  }
  // The whole table was examined.
  EXPECT_EQ(static_cast<int64_t>(context.progress_c + 8 * (context.progress_a + context.progress_b)),
            context.total);
  ntfs_scan_release(&context);
  // The root is a live directory; the reserved, never-named records 16 to 23 are not listed.
  ASSERT_TRUE(records_.count(5));
  EXPECT_EQ(records_[5].flags, unsigned(ntfs_record_directory));
  for (uint64_t n = 16; n < 24; ++n) EXPECT_FALSE(records_.count(n)) << n;
}

TEST_F(NtfsScan, WritesEveryDeletedFileByteForByte) {
  ntfs_scan_context_s context{};
  ASSERT_EQ(ntfs_scan_startup(fixture_.image.c_str(), &context), 0);
  temp_folder_c out;
  int index = 0;
  for (const auto& e : fixture_.entries) {
    if (!e.deleted || e.directory) continue;
    SCOPED_TRACE(e.path);
    const ntfs_record_s* r = find(e.path);
    ASSERT_NE(r, nullptr);
    std::string target = out.path() + "/" + std::to_string(index++);
    int32_t result = -1;
    ASSERT_EQ(ntfs_recover_file(&context, r->number, target.c_str(), &result), 0);
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(read_file(target) == read_file(fixture_.dir + "/expected/" + e.path));
  }
  ntfs_scan_release(&context);
}

TEST_F(NtfsScan, FailedWritesReportAndLeaveNoFile) {
  ntfs_scan_context_s context{};
  ASSERT_EQ(ntfs_scan_startup(fixture_.image.c_str(), &context), 0);
  temp_folder_c out;
  const ntfs_record_s* gone = find("gone");
  const ntfs_record_s* small = find("docs/small.txt");
  ASSERT_TRUE(gone && small);
  struct case_s {
    const char* what;
    uint64_t record;
    std::string target;
  } cases[] = {
      {"record past the table", uint64_t(context.total) + 10, out.path() + "/past"},
      {"a directory", gone->number, out.path() + "/dir"},
      {"destination folder missing", small->number, out.path() + "/missing/file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    int32_t result = 0;
    EXPECT_NE(ntfs_recover_file(&context, c.record, c.target.c_str(), &result), 0);
    EXPECT_NE(result, 0);
    EXPECT_FALSE(std::filesystem::exists(c.target));
  }
  // An existing destination is replaced.
  std::string target = out.path() + "/replaced";
  std::ofstream(target) << std::string(5000, 'x');
  ASSERT_EQ(ntfs_recover_file(&context, small->number, target.c_str(), nullptr), 0);
  EXPECT_EQ(read_file(target), read_file(fixture_.dir + "/expected/docs/small.txt"));
  ntfs_scan_release(&context);
}

TEST(NtfsStartup, ReportsWhyItCannotOpen) {
  temp_folder_c dir;
  const std::string zeros = dir.path() + "/zeros.img";
  std::ofstream(zeros) << std::string(1 << 20, '\0');
  struct case_s {
    const char* what;
    std::string name;
    int expected;
  } cases[] = {
      {"missing device", dir.path() + "/nothing.img", ntfs_error_device},
      {"not NTFS", zeros, ntfs_error_not_ntfs},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ntfs_scan_context_s context{};
    EXPECT_EQ(ntfs_scan_startup(c.name.c_str(), &context), c.expected);
    EXPECT_EQ(context.open, 0u);
    ntfs_record_s record;
    EXPECT_EQ(ntfs_scan_next(&context, &record), 0);
    EXPECT_NE(ntfs_recover_file(&context, 5, (dir.path() + "/x").c_str(), nullptr), 0);
  }
  // Without its helper program the library cannot read anything.
  std::string reason;
  ntfs_fixture_s fixture;
  if (!load_ntfs_fixture(fixture, reason)) return;
  ntfs_helper_link_c::set_program(dir.path() + "/no-such-helper");
  ntfs_scan_context_s context{};
  EXPECT_EQ(ntfs_scan_startup(fixture.image.c_str(), &context), ntfs_error_helper);
  ntfs_helper_link_c::set_program("");
  // An open context is not opened again.
  ASSERT_EQ(ntfs_scan_startup(fixture.image.c_str(), &context), 0);
  EXPECT_EQ(ntfs_scan_startup(fixture.image.c_str(), &context), ntfs_error_in_use);
  ntfs_scan_release(&context);
  EXPECT_EQ(context.open, 0u);
}

}  // namespace
