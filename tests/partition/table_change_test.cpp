/*
 * Checks how proposed_entries turns the current valid table entries and the finds into a proposed
 * table, and how describe_changes renders table_changes between the two tables. Each case passes
 * an empty old sector, so only the current entries and the finds decide the result. The last check
 * drops an entry on purpose to see a removal reported.
 */
#include "partition/table_change.h"

#include <gtest/gtest.h>

#include "english_texts.h"
#include "partition/partition_item.h"

namespace {

// The end sector is inclusive: fat32(2048, 4095) spans 2048 sectors, which is the count the last
// case expects for entry 1.
partition_item_s fat32(uint64_t start, uint64_t end) { return {"FAT32", 12, start, end, {}}; }
partition_item_s ntfs(uint64_t start, uint64_t end) { return {"NTFS", 7, start, end, {}}; }

}  // namespace

// What a rewrite makes of a valid table: a find that is the entry keeps it whole (slot, boot
// indicator, a type of the same file system); anything else is a change the user must see.
TEST(TableChange, ProposedEntriesAndTheirChanges) {
  english_texts english;
  const sector_bytes_t no_old{};
  const struct {
    const char* name;
    QList<mbr_entry_s> current;
    QList<partition_item_s> finds;
    QList<mbr_entry_s> proposed;
    QString changes;
  } cases[] = {
      {"the entry in slot 3 with the CHS type of FAT32",
       {{3, 0x0B, 2048, 129024, false}},
       {fat32(2048, 131071)},
       {{3, 0x0B, 2048, 129024, false}},
       ""},
      {"an active NTFS entry",
       {{1, 0x07, 2048, 1000, true}},
       {ntfs(2048, 3047)},
       {{1, 0x07, 2048, 1000, true}},
       ""},
      {"an entry larger than its file system",
       {{1, 0x0C, 2048, 129024, false}},
       {fat32(2048, 82047)},
       {{1, 0x0C, 2048, 80000, false}},
       "Entry 1: type 0x0C, sectors 2048-131071 becomes type 0x0C, sectors 2048-82047"},
      {"a boot sector in free space",
       {{1, 0x0C, 2048, 65536, false}},
       {fat32(2048, 67583), fat32(100000, 165535)},
       {{1, 0x0C, 2048, 65536, false}, {2, 0x0C, 100000, 65536, false}},
       "Entry 2 is added: type 0x0C, sectors 100000-165535"},
      {"NTFS where the table says FAT32",
       {{2, 0x0C, 2048, 1000, true}},
       {ntfs(2048, 3047)},
       {{2, 0x07, 2048, 1000, true}},
       "Entry 2: type 0x0C, sectors 2048-3047, active becomes type 0x07, sectors 2048-3047, active"},
      {"no valid table: the finds in order, the first active",
       {},
       {fat32(2048, 4095), ntfs(4096, 8191)},
       {{1, 0x0C, 2048, 2048, true}, {2, 0x07, 4096, 4096, false}},
       "Entry 1 is added: type 0x0C, sectors 2048-4095, active\nEntry 2 is added: type 0x07, sectors "
       "4096-8191"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Changes run from current to proposed. In the oversized case, entry 1 goes from 2048 + 129024
    // - 1 = 131071 down to the find's end 82047, so its count becomes 82047 - 2048 + 1 = 80000.
    const QList<mbr_entry_s> proposed = proposed_entries(no_old, c.current, c.finds);
    EXPECT_EQ(proposed, c.proposed);
    EXPECT_EQ(describe_changes(table_changes(c.current, proposed)), c.changes);
  }
  // The proposed list keeps only slot 1, so the 0x83 entry of 1000 sectors at 6000 is reported
  // removed, ending at 6000 + 1000 - 1 = 6999.
  const QList<mbr_entry_s> current = {{1, 0x0C, 2048, 2048, false}, {3, 0x83, 6000, 1000, false}};
  EXPECT_EQ(describe_changes(table_changes(current, {current[0]})),
            "Entry 3 is removed: type 0x83, sectors 6000-6999");
}
