/*
 * Checks which recovery engine kind a file-system name selects.
 */
#include "engines/engine_factory.h"

#include <gtest/gtest.h>

#include "engines/recovery_base_c.h"

TEST(EngineFactory, KindFollowsTheFileSystem) {
  // Names match by case: "ntfs" and "exfat" give none while "NTFS" and "exFAT" select their
  // engines. A deep scan gives raw whatever the file system, ext4 included.
  const struct {
    const char* file_system;
    bool deep;
    engine_kind_e kind;
  } cases[] = {
      {"FAT12", false, engine_kind_e::fat},  {"FAT16", false, engine_kind_e::fat},
      {"FAT32", false, engine_kind_e::fat},  {"NTFS", false, engine_kind_e::ntfs},
      {"ntfs", false, engine_kind_e::none},  {"exFAT", false, engine_kind_e::exfat},
      {"ext4", false, engine_kind_e::none},  {"", false, engine_kind_e::none},
      {"ext4", true, engine_kind_e::raw},    {"NTFS", true, engine_kind_e::raw},
      {"exfat", false, engine_kind_e::none}, {"exFAT", true, engine_kind_e::raw},
  };
  for (const auto& c : cases)
    EXPECT_EQ(engine_kind_for(c.file_system, c.deep), c.kind) << c.file_system << " deep " << c.deep;
}

TEST(EngineFactory, NoEngineForNone) { EXPECT_EQ(make_engine(engine_kind_e::none), nullptr); }
