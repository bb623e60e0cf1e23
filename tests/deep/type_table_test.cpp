#include "type_table.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>

#include "header_dispatch.h"
#include "sigscan/sigscan.h"

namespace {

using sigscan::type_table;

TEST(TypeTable, ShippedFileIsTheBuiltInTableWithEnoughTypes) {
  // The shipped config must equal builtin_text() byte for byte, so editing only one of them fails
  // this test.
  std::ifstream in(TOVADRIN_SOURCE_DIR "/lang/Tovadrin.conf");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, type_table::builtin_text());
  type_table table;
  std::string error;
  ASSERT_TRUE(table.parse(text, &error)) << error;
  EXPECT_GE(table.types.size(), 25u);
  EXPECT_EQ(table.types.size(), type_table::builtin().types.size());
}

TEST(TypeTable, ParsesFieldsSizesWildcardsAndOffsets) {
  type_table t;
  std::string error;
  ASSERT_TRUE(
      t.parse("# comment\n\n  jpg on 2M jpeg FFD8FF\r\nmp4 off 4G mp4 66747970@4 52494646??41\n", &error))
      << error;
  ASSERT_EQ(t.types.size(), 2u);
  EXPECT_EQ(t.types[0].ext, "jpg");
  EXPECT_TRUE(t.types[0].enabled);
  // "2M" gives 2 << 20 bytes and "4G" gives 4 << 30.
  EXPECT_EQ(t.types[0].max_size, 2u << 20);
  EXPECT_EQ(t.types[0].walk, sigscan::walk_jpeg);
  EXPECT_FALSE(t.types[1].enabled);
  EXPECT_EQ(t.types[1].max_size, 4ull << 30);
  EXPECT_EQ(t.types[1].headers[0].offset, 4u);
  EXPECT_EQ(t.types[1].headers[1].mask, (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0xFF}));
  // "any": no header of its own, tried on sectors no header matched.
  ASSERT_TRUE(t.parse("txt on 64M text any\n", &error)) << error;
  EXPECT_TRUE(t.types[0].any_sector);
  EXPECT_TRUE(t.types[0].headers.empty());
}

TEST(TypeTable, RejectsMalformedLinesAndKeepsItsTable) {
  const char* bad[] = {
      "jpg on 2M jpeg",          // no header
      "jpg maybe 2M jpeg FFD8",  // neither on nor off
      "jpg on 0 jpeg FFD8",      // no size
      "jpg on 2X jpeg FFD8",     // unknown unit
      "jpg on -1 jpeg FFD8",
      "jpg on 2M nosuch FFD8",  // unknown walker
      "JPG on 2M jpeg FFD8",    // extension not lower case
      "toolongext on 2M jpeg FFD8",
      "jpg on 2M jpeg FFD",     // odd digits
      "jpg on 2M jpeg FF",      // one byte cannot key the dispatch
      "jpg on 2M jpeg ??D8FF",  // nor a wildcard
      "jpg on 2M jpeg FFZZ",
      "jpg on 2M jpeg FFD8@512",  // outside the sector
      "jpg on 2M jpeg FFD8FF@510",
      "jpg on 2M jpeg FFD8@",
  };
  for (const char* line : bad) {
    SCOPED_TRACE(line);
    type_table t;
    // One preloaded type shows that a failed parse leaves the table alone: it keeps size 1 even
    // though the valid png line came first.
    t.types.resize(1);
    std::string error;
    EXPECT_FALSE(t.parse(std::string("png on 1M png 89504E47\n") + line + "\n", &error));
    EXPECT_EQ(error.rfind("line 2", 0), 0u) << error;
    EXPECT_EQ(t.types.size(), 1u);
  }
  type_table empty;
  // A text with no type lines is rejected too, and a null error pointer is accepted.
  EXPECT_FALSE(empty.parse("# only a comment\n\n", nullptr));
}

TEST(TypeTable, LoadConfigFallsBackToBuiltInTable) {
  const std::string path = ::testing::TempDir() + "/bad.conf";
  std::ofstream(path) << "jpg on 2M jpeg\n";
  testing::internal::CaptureStderr();
  EXPECT_EQ(sc_load_config(path.c_str()), -1);
  EXPECT_EQ(sc_load_config((path + ".missing").c_str()), -1);
  std::string note = testing::internal::GetCapturedStderr();
  EXPECT_NE(note.find("line 1"), std::string::npos) << note;
  EXPECT_NE(note.find("built-in"), std::string::npos) << note;
  std::ofstream(path) << "jpg on 2M jpeg FFD8FF\n";
  EXPECT_EQ(sc_load_config(path.c_str()), 0);
  EXPECT_EQ(sc_load_config(TOVADRIN_SOURCE_DIR "/lang/Tovadrin.conf"), 0);
}

TEST(HeaderDispatch, FindsHeadersAtTheirOffsetsOnlyForEnabledTypes) {
  type_table t;
  ASSERT_TRUE(
      t.parse("a on 1M plain AABB\nb on 1M plain AABBCC\nc on 1M plain 1122@4\nd off 1M plain AABB\n"
              "e on 1M plain AABB??DD\n",
              nullptr));
  sigscan::header_dispatch d(t);
  struct probe {
    std::vector<uint8_t> sector;
    std::set<uint32_t> types;
  } probes[] = {
      {{0xAA, 0xBB, 0x00, 0xDD}, {0, 4}}, {{0xAA, 0xBB, 0xCC, 0x00}, {0, 1}},
      {{0xAA, 0xBB, 0x77, 0xDD}, {0, 4}}, {{0x00, 0x00, 0x00, 0x00, 0x11, 0x22}, {2}},
      {{0x11, 0x22, 0x00, 0x00}, {}},     {{0xAA}, {}},  // too short to hold any header
  };
  for (const probe& p : probes) {
    std::set<uint32_t> got;
    d.match(p.sector.data(), p.sector.size(), [&](const sigscan::header_dispatch::candidate& c) {
      got.insert(c.type);
      return false;
    });
    EXPECT_EQ(got, p.types);
  }
}

}  // namespace
