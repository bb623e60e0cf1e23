// The FILE record reader of the record pass, over records built here after the published layout:
// what it takes from a sound record, and the damaged ones it refuses.
#include "engines/ntfs/ntfs_file_record.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

void put16(std::vector<uint8_t>& r, size_t at, uint16_t v) { std::memcpy(&r[at], &v, 2); }
void put32(std::vector<uint8_t>& r, size_t at, uint32_t v) { std::memcpy(&r[at], &v, 4); }
void put64(std::vector<uint8_t>& r, size_t at, uint64_t v) { std::memcpy(&r[at], &v, 8); }

// A 1024-byte record of a file "report.txt" (Win32 name after its DOS one) in folder 40 (sequence
// 3), number 77, with unnamed data in two runs (the second one backwards on the disk) of a 4 KiB
// cluster volume, fix-ups applied as a disk holds them.
std::vector<uint8_t> sample_record() {
  std::vector<uint8_t> r(1024, 0);
  std::memcpy(&r[0], "FILE", 4);
  put16(r, 4, 0x30);  // update sequence at 0x30, 3 entries
  put16(r, 6, 3);
  put16(r, 0x10, 9);     // sequence
  put16(r, 0x14, 0x38);  // first attribute
  put16(r, 0x16, 0x01);  // in use
  put32(r, 0x1C, 1024);
  put32(r, 0x2C, 77);
  size_t at = 0x38;
  auto resident = [&](uint32_t type, const std::vector<uint8_t>& value) {
    const uint32_t length = uint32_t((0x18 + value.size() + 7) / 8 * 8);
    put32(r, at, type);
    put32(r, at + 4, length);
    put32(r, at + 0x10, uint32_t(value.size()));
    put16(r, at + 0x14, 0x18);
    std::memcpy(&r[at + 0x18], value.data(), value.size());
    at += length;
  };
  std::vector<uint8_t> times(0x30, 0);
  const uint64_t created = (1600000000ull + 11644473600ull) * 10000000ull;
  const uint64_t modified = (1700000000ull + 11644473600ull) * 10000000ull;
  std::memcpy(&times[0], &created, 8);
  std::memcpy(&times[8], &modified, 8);
  resident(0x10, times);
  auto file_name = [&](const char* name, uint8_t space) {
    std::vector<uint8_t> v(0x42 + 2 * std::strlen(name), 0);
    const uint64_t parent = 40 | uint64_t{3} << 48;
    std::memcpy(&v[0], &parent, 8);
    v[0x40] = uint8_t(std::strlen(name));
    v[0x41] = space;
    for (size_t i = 0; name[i]; ++i) v[0x42 + 2 * i] = uint8_t(name[i]);
    resident(0x30, v);
  };
  file_name("REPORT~1.TXT", 2);
  file_name("report.txt", 1);
  // Non-resident $DATA: 10 clusters at 1000, then 5 at 900 (offset -100).
  const uint8_t runlist[] = {0x21, 10, 0xE8, 0x03, 0x21, 5, 0x9C, 0xFF, 0x00};
  put32(r, at, 0x80);
  put32(r, at + 4, 0x50);
  r[at + 8] = 1;
  put64(r, at + 0x18, 14);  // last VCN
  put16(r, at + 0x20, 0x40);
  put64(r, at + 0x28, 15 * 4096);
  put64(r, at + 0x30, 60000);
  put64(r, at + 0x38, 60000);
  std::memcpy(&r[at + 0x40], runlist, sizeof runlist);
  at += 0x50;
  put32(r, at, 0xFFFFFFFF);
  put32(r, 0x18, uint32_t(at + 8));
  // Fix-ups: the sequence number 0x0101 at each sector's end, the bytes it hides saved.
  put16(r, 0x30, 0x0101);
  for (int i = 1; i <= 2; ++i) {
    std::memcpy(&r[0x30 + 2 * i], &r[512 * i - 2], 2);
    put16(r, 512 * i - 2, 0x0101);
  }
  return r;
}

TEST(NtfsFileRecord, ReadsTheNameTimesAndRunsOfASoundRecord) {
  const std::vector<uint8_t> bytes = sample_record();
  ntfs_file_record_s r;
  ASSERT_TRUE(read_ntfs_file_record(bytes.data(), bytes.size(), &r));
  EXPECT_EQ(r.number, 77u);
  EXPECT_EQ(r.sequence, 9);
  EXPECT_TRUE(r.in_use);
  EXPECT_FALSE(r.directory);
  EXPECT_EQ(r.name, u"report.txt");  // the Win32 name, not the DOS one
  EXPECT_EQ(r.parent, 40u);
  EXPECT_EQ(r.parent_sequence, 3);
  EXPECT_EQ(r.created, 1600000000);
  EXPECT_EQ(r.modified, 1700000000);
  ASSERT_TRUE(r.has_data);
  EXPECT_FALSE(r.resident);
  EXPECT_EQ(r.size, 60000u);
  ASSERT_EQ(r.runs.size(), 2u);
  EXPECT_EQ(r.runs[0].lcn, 1000u);
  EXPECT_EQ(r.runs[0].length, 10u);
  EXPECT_EQ(r.runs[1].vcn, 10u);
  EXPECT_EQ(r.runs[1].lcn, 900u);  // offsets are signed
}

TEST(NtfsFileRecord, RefusesDamagedRecords) {
  struct case_s {
    const char* what;
    size_t at;
    uint32_t value;
    int width;
  } cases[] = {
      {"no signature", 0, 0, 1},
      {"a sector torn in its write", 1022, 0x0202, 2},
      {"an update sequence of another record size", 6, 5, 2},
      {"an attribute longer than the record", 0x3C, 0x10000, 4},
      {"used bytes past the record", 0x18, 2048, 4},
      {"a first attribute past the used bytes", 0x14, 1000, 2},
  };
  for (const case_s& c : cases) {
    std::vector<uint8_t> bytes = sample_record();
    if (c.width == 1) bytes[c.at] = uint8_t(c.value);
    if (c.width == 2) put16(bytes, c.at, uint16_t(c.value));
    if (c.width == 4) put32(bytes, c.at, c.value);
    ntfs_file_record_s r;
    EXPECT_FALSE(read_ntfs_file_record(bytes.data(), bytes.size(), &r)) << c.what;
  }
}

TEST(NtfsFileRecord, DecodesRunlists) {
  struct case_s {
    const char* what;
    std::vector<uint8_t> bytes;
    bool ok;
    std::vector<ntfs_run_s> runs;
  } cases[] = {
      {"one run", {0x11, 4, 20, 0}, true, {{0, 20, 4, false}}},
      {"a sparse run between two",
       {0x11, 2, 10, 0x01, 3, 0x11, 1, 5, 0},
       true,
       {{0, 10, 2, false}, {2, 0, 3, true}, {5, 15, 1, false}}},
      {"ends without its terminator at the end of its bytes", {0x11, 1, 7}, true, {{0, 7, 1, false}}},
      {"a run cut short", {0x31, 1, 2}, false, {}},
      {"a cluster before the volume's first", {0x11, 1, 0xF0, 0}, false, {}},
      {"a run of no clusters", {0x11, 0, 5, 0}, false, {}},
  };
  for (const case_s& c : cases) {
    std::vector<ntfs_run_s> runs;
    EXPECT_EQ(decode_ntfs_runlist(c.bytes.data(), c.bytes.size(), 0, &runs), c.ok) << c.what;
    if (!c.ok) continue;
    ASSERT_EQ(runs.size(), c.runs.size()) << c.what;
    for (size_t i = 0; i < runs.size(); ++i) {
      EXPECT_EQ(runs[i].vcn, c.runs[i].vcn) << c.what;
      EXPECT_EQ(runs[i].lcn, c.runs[i].lcn) << c.what;
      EXPECT_EQ(runs[i].length, c.runs[i].length) << c.what;
      EXPECT_EQ(runs[i].sparse, c.runs[i].sparse) << c.what;
    }
  }
}

}  // namespace
