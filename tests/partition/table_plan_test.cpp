/*
 * Tests two steps of rebuilding a partition table. plan_partition_table gives each find a skip
 * reason against the disk size. valid_table_entries reads the four 16-byte entries of an MBR
 * sector and returns them only if the whole table holds together. The cases cover ends at or past
 * the last sector, overlaps, the 32-bit limit, the four-slot limit, and broken entries.
 */
#include "partition/table_plan.h"

#include <gtest/gtest.h>

#include "partition/mbr_sector.h"

namespace {

// The end sector is inclusive, as in the partition finds.
partition_item_s fat32(uint64_t start, uint64_t end) { return {"FAT32", 12, start, end, {}}; }

using sr = skip_reason_e;

}  // namespace

TEST(TablePlan, LeavesOutWhatWouldMakeTheDiskWorse) {
  const struct {
    const char* name;
    QList<partition_item_s> finds;
    QList<sr> skips;
  } cases[] = {
      {"sound finds", {fat32(63, 999), fat32(1000, 1999)}, {sr::none, sr::none}},
      {"past the end", {fat32(63, 999), fat32(1000, 10000)}, {sr::none, sr::past_end}},
      {"ends on the last sector", {fat32(5000, 9999)}, {sr::none}},
      {"two overlapping finds",
       {fat32(63, 1500), fat32(1000, 1999), fat32(3000, 3999)},
       {sr::overlaps, sr::overlaps, sr::none}},
      // A claimed size past the end does not take the finds inside it along.
      {"inside a find past the end", {fat32(63, 20000), fat32(100, 199)}, {sr::past_end, sr::none}},
      {"beyond 32 bits", {fat32(1ull << 32, (1ull << 32) + 5), fat32(10, 20)}, {sr::too_large, sr::none}},
      {"a fifth find",
       {fat32(10, 19), fat32(20, 29), fat32(30, 39), fat32(40, 49), fat32(50, 59)},
       {sr::none, sr::none, sr::none, sr::none, sr::no_room}},
      {"a skipped find frees its entry",
       {fat32(10, 19), fat32(20, 99999), fat32(30, 39), fat32(40, 49), fat32(50, 59)},
       {sr::none, sr::past_end, sr::none, sr::none, sr::none}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // With 10000 sectors the last sector is 9999, so an end of 9999 is kept and an end of 10000 is
    // past_end. A find starting at 1 << 32 cannot be written as a 32-bit MBR start, so it is
    // too_large.
    const QList<planned_find_s> plan = plan_partition_table(c.finds, 10000);
    ASSERT_EQ(plan.size(), c.skips.size());
    // Both overlapping finds are skipped, not just the later one. A past_end find takes no slot,
    // which is why the fifth find in the last case still gets one of the four.
    for (qsizetype k = 0; k < plan.size(); ++k) EXPECT_EQ(plan[k].skip, c.skips[k]) << k;
  }
}

TEST(TablePlan, ValidTableEntries) {
  // A zeroed sector with only the boot signature at bytes 510 and 511; entries begin at offset
  // 446, 16 bytes each.
  sector_bytes_t sector{};
  sector[510] = 0x55;
  sector[511] = 0xAA;
  // Entry k gets its boot indicator at byte 0, its type at byte 4, and its start and count
  // little-endian at bytes 8 and 12.
  auto put_entry = [&](int k, uint8_t type, uint32_t start, uint32_t count, uint8_t boot = 0) {
    uint8_t* e = sector.data() + 446 + 16 * k;
    e[0] = boot;
    e[4] = type;
    for (int i = 0; i < 4; ++i) e[8 + i] = uint8_t(start >> (8 * i)), e[12 + i] = uint8_t(count >> (8 * i));
  };
  EXPECT_TRUE(valid_table_entries(sector, 10000).isEmpty());  // no used entry: nothing to keep
  put_entry(0, 0x0C, 2048, 2048, 0x80);
  put_entry(2, 0x83, 6000, 1000);
  ASSERT_EQ(valid_table_entries(sector, 10000).size(), 2);
  EXPECT_EQ(valid_table_entries(sector, 10000)[1].number, 3);
  // Entry 3 spans sectors 6000 to 6999, so a 7000-sector disk holds it exactly. At 6999 sectors
  // the whole table is rejected, not just that entry.
  EXPECT_EQ(valid_table_entries(sector, 7000).size(), 2);    // the second ends on the last sector
  EXPECT_TRUE(valid_table_entries(sector, 6999).isEmpty());  // the second runs past the end

  EXPECT_TRUE(valid_table_entries(sector, 10000)[0].bootable);
  EXPECT_FALSE(valid_table_entries(sector, 10000)[1].bootable);

  const struct {
    const char* name;
    int entry;
    uint8_t type;
    uint32_t start, count;
    uint8_t boot;
  } broken[] = {
      {"bad boot indicator", 1, 0x07, 100, 10, 0x01},
      {"empty partition", 1, 0x07, 100, 0, 0},
      {"starts at sector 0", 1, 0x07, 0, 10, 0},
      {"overlaps another", 1, 0x07, 3000, 10, 0},
  };
  // Each broken entry goes into slot 2 and must empty the whole result. The sector is restored
  // after each case, so faults never stack. 3000 to 3009 lies inside entry 1's 2048 to 4095, and a
  // boot byte other than 0 or 0x80 is refused.
  for (const auto& b : broken) {
    SCOPED_TRACE(b.name);
    const sector_bytes_t kept = sector;
    put_entry(b.entry, b.type, b.start, b.count, b.boot);
    EXPECT_TRUE(valid_table_entries(sector, 10000).isEmpty());
    sector = kept;
  }
}
