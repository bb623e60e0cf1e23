// Real NTFS images made by other tools (Windows among them): each must scan cleanly, with the
// records it holds, and every file with data must write out at its full size. Skips when the
// third-party folder is absent.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "ntfs_fixture.h"
#include "ntfs_log.h"

namespace {

const std::string third_party = TOVADRIN_TESTDATA "/third_party";

struct image_case_s {
  const char* file;    // under third_party/
  const char* suffix;  // appended to the expanded path ("#N": a partition of the image)
  int startup;         // expected start-up result
  size_t records;
  size_t directories;
  const char* what;
};

// Expands .gz / .bz2 into `dir` (the stored files stay untouched); others are read in place.
std::string expand(const std::string& file, const std::string& dir) {
  const std::string source = third_party + "/" + file;
  const std::filesystem::path name = std::filesystem::path(file).filename();
  std::string tool;
  if (name.extension() == ".gz") tool = "gzip";
  if (name.extension() == ".bz2") tool = "bzip2";
  if (tool.empty()) return source;
  const std::string target = dir + "/" + name.stem().string();
  const std::string command = tool + " -dc '" + source + "' > '" + target + "'";
  return std::system(command.c_str()) == 0 ? target : std::string();
}

void PrintTo(const image_case_s& c, std::ostream* os) { *os << c.file << c.suffix; }

class NtfsThirdParty : public ::testing::TestWithParam<image_case_s> {};

TEST_P(NtfsThirdParty, ScansCleanlyAndWritesFilesOut) {
  const image_case_s& c = GetParam();
  if (!std::filesystem::exists(third_party + "/" + c.file))
    GTEST_SKIP() << "third-party images absent: " << third_party;
  temp_folder_c dir;
  setenv("XDG_STATE_HOME", dir.path().c_str(), 1);
  const std::string image = expand(c.file, dir.path());
  ASSERT_FALSE(image.empty()) << "cannot expand " << c.file;

  ntfs_scan_context_s context{};
  ASSERT_EQ(ntfs_scan_startup((image + c.suffix).c_str(), &context), c.startup) << c.what;
  if (c.startup < 0) return;
  std::map<uint64_t, ntfs_record_s> records;
  ntfs_record_s record;
  while (ntfs_scan_next(&context, &record)) records[record.number] = record;
  size_t directories = 0;
  for (const auto& [number, r] : records) {
    EXPECT_EQ(r.flags & ntfs_record_deleted, 0u) << number;
    if (r.flags & ntfs_record_directory) {
      ++directories;
      continue;
    }
    if (r.size == 0 || number < 16) continue;
    const std::string target = dir.path() + "/out";
    ASSERT_EQ(ntfs_recover_file(&context, number, target.c_str(), nullptr), 0) << number;
    EXPECT_EQ(std::filesystem::file_size(target), r.size) << number;
  }
  ntfs_scan_release(&context);
  EXPECT_EQ(records.size(), c.records) << c.what;
  EXPECT_EQ(directories, c.directories) << c.what;
  EXPECT_FALSE(std::filesystem::exists(ntfs_log_path())) << read_file(ntfs_log_path());
}

const image_case_s images[] = {
    {"dfir_ntfs/ntfs3.raw.gz", "", 0, 19, 3, "4 KiB clusters"},
    {"dfir_ntfs/ntfs3_attrlist.raw.gz", "", 0, 16, 2, "108 names of one file in an attribute list"},
    {"dfir_ntfs/ntfs_index.raw.gz", "#1", 0, 58, 10, "partition 1 of an MBR disk, 2 KiB clusters"},
    {"go-ntfs/charlie.dd.bz2", "", 0, 27, 7, "formatted by Windows, streams sharing attribute ids"},
    {"ntfs/testfs1", "", 0, 532, 515, "512 directories in one large index, sparse file"},
    {"dissect.ntfs/boot_2m.bin.gz", "", ntfs_error_not_ntfs, 0, 0, "2 MiB clusters, boot area only"},
};

INSTANTIATE_TEST_SUITE_P(Images, NtfsThirdParty, ::testing::ValuesIn(images));

// A mutated image whose records hold attribute types the library's enumeration does not list:
// the helper lists the table to its end (under the sanitizers too) instead of stopping.
TEST(NtfsRepro, AttributeTypesOutsideTheEnumerationEndNoListing) {
  const std::string file = "../repro/ntfs_attr_type.img.gz";
  if (!std::filesystem::exists(third_party + "/" + file)) GTEST_SKIP() << "repro images absent";
  temp_folder_c dir;
  setenv("XDG_STATE_HOME", dir.path().c_str(), 1);
  const std::string image = expand(file, dir.path());
  ASSERT_FALSE(image.empty());
  ntfs_scan_context_s context{};
  ASSERT_EQ(ntfs_scan_startup(image.c_str(), &context), 0);
  size_t records = 0;
  ntfs_record_s record;
  while (ntfs_scan_next(&context, &record)) ++records;
  EXPECT_EQ(context.failed, 0u) << read_file(ntfs_log_path());
  EXPECT_GT(records, 0u);
  ntfs_scan_release(&context);
}

}  // namespace
