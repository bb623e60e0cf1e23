#include "engines/result_table.h"

#include <gtest/gtest.h>

#include <QHash>
#include <algorithm>

#include "engines/fat/fat_entry_s.h"
#include "engines/ntfs/ntfs_entry_s.h"

namespace {

using fat_table = QHash<uint32_t, fat_entry_s>;

void add(fat_table& table, uint32_t key, uint32_t parent, const char16_t* name, uint8_t attributes) {
  fat_entry_s& e = table[key];
  e.start_cluster = key;
  e.parent = parent;
  e.attributes = attributes;
  e.name = name;  // a literal outlives the table
}

// root(0) -> docs(10) -> old(11) -> "#eport.txt"(12);  empty(20) holds no file;
// orphan(30) names a parent that is not in the table; 40 and 41 are each other's parent;
// 50 is its own parent.
fat_table sample() {
  fat_table t;
  add(t, 0, 0, u"", fat_directory);
  add(t, 10, 0, u"docs", fat_directory);
  add(t, 11, 10, u"#ld", fat_directory | fat_deleted);
  add(t, 12, 11, u"#eport.txt", fat_deleted | fat_archive);
  add(t, 20, 0, u"empty", fat_directory);
  add(t, 30, 99, u"#rphan.txt", fat_deleted);
  add(t, 40, 41, u"a", fat_directory);
  add(t, 41, 40, u"b", fat_directory);
  add(t, 42, 41, u"#.bin", fat_deleted);
  add(t, 50, 50, u"self", fat_directory);
  add(t, 51, 50, u"#n.txt", fat_deleted);
  return t;
}

QList<uint32_t> child_keys(const fat_entry_s& e) {
  QList<uint32_t> keys;
  for (const fat_entry_s* c : e.children) keys << c->start_cluster;
  std::sort(keys.begin(), keys.end());
  return keys;
}

}  // namespace

TEST(ResultTable, ChildrenFollowParentsAndSkipSelfLinks) {
  fat_table t = sample();
  link_children(t, false);
  EXPECT_EQ(child_keys(t[0]), (QList<uint32_t>{10, 20}));  // the root is not its own child
  EXPECT_EQ(child_keys(t[10]), (QList<uint32_t>{11}));
  EXPECT_EQ(child_keys(t[11]), (QList<uint32_t>{12}));
  EXPECT_EQ(child_keys(t[41]), (QList<uint32_t>{40, 42}));
  EXPECT_EQ(child_keys(t[50]), (QList<uint32_t>{51}));
  EXPECT_TRUE(t[12].children.isEmpty());
  EXPECT_FALSE(t.contains(99));
}

TEST(ResultTable, NtfsRootMayListItself) {
  QHash<uint64_t, ntfs_entry_s> t;
  t[5].record_number = 5;
  t[5].parent_number = 5;
  t[64].parent_number = 5;
  link_children(t, true);
  EXPECT_EQ(t[5].children.size(), 2);
}

// The walk of the rows goes past the root's link to itself and through entries that give no row
// ($Extend, 11, below the root), and gives every row the path the parent chain gives.
TEST(ResultTable, TreeRowsFollowTheRootsSelfLinkOnceAndPassThroughUnlistedEntries) {
  QHash<uint64_t, ntfs_entry_s> t;
  const auto add = [&t](uint64_t key, uint64_t parent, const char16_t* name, uint32_t flags) {
    ntfs_entry_s& e = t[key];
    e.record_number = key;
    e.parent_number = parent;
    e.name_text = name;
    e.record_flags = flags;
  };
  add(5, 5, u".", ntfs_entry_s::flag_directory);
  add(11, 5, u"$Extend", ntfs_entry_s::flag_directory);
  add(70, 11, u"b.log", ntfs_entry_s::flag_file | ntfs_entry_s::flag_deleted);
  add(64, 5, u"docs", ntfs_entry_s::flag_directory);
  add(66, 64, u"z.txt", ntfs_entry_s::flag_file | ntfs_entry_s::flag_deleted);
  add(65, 64, u"a.txt", ntfs_entry_s::flag_file | ntfs_entry_s::flag_deleted);
  add(80, 99, u"lost.txt", ntfs_entry_s::flag_file | ntfs_entry_s::flag_deleted);
  link_children(t, true);
  const std::vector<uint64_t> unreached = order_tree(t, 5);
  EXPECT_EQ(unreached, (std::vector<uint64_t>{80}));
  QStringList paths;
  QList<uint64_t> ids;
  for_each_tree_row(
      t, 5, unreached, [](uint64_t key) { return key > 11; }, [](const ntfs_entry_s&, scan_row_s&) {},
      [&](const scan_row_s& row) {
        paths << row.path;
        ids << row.id;
        EXPECT_EQ(row.path, tree_row(t, row.id, 5, row.directory).path) << row.id;
      });
  EXPECT_EQ(paths, (QStringList{"", "/$Extend/b.log", "/docs", "/docs/a.txt", "/docs/z.txt"}));
  EXPECT_EQ(ids, (QList<uint64_t>{80, 70, 64, 65, 66}));
}

TEST(ResultTable, HasFilesMarksEveryDirectoryAboveAFileAndEndsOnCycles) {
  fat_table t = sample();
  mark_has_files(t);
  for (uint32_t key : {0u, 10u, 11u, 40u, 41u, 50u}) EXPECT_EQ(t[key].has_files, 1) << key;
  EXPECT_EQ(t[20].has_files, 0);
  EXPECT_EQ(t[12].has_files, 0);
}

TEST(ResultTable, PathJoinsNamesBelowTheDisplayPath) {
  const fat_table t = sample();
  const struct {
    uint64_t id;
    const char* display;
    int32_t result;
    const char* path;
  } cases[] = {
      {12, "/media/stick", 0, "/media/stick/docs/#ld/#eport.txt"},
      {12, "/media/stick/", 0, "/media/stick/docs/#ld/#eport.txt"},
      {12, "/media/stick//", 0, "/media/stick//docs/#ld/#eport.txt"},  // one separator only
      {12, "E:\\", 0, "E:/docs/#ld/#eport.txt"},
      {10, "/", 0, "/docs"},
      {0, "/mnt", 0, "/mnt"},
      {(1ull << 32) | 10, "", 0, "/docs"},  // FAT keys are the low 32 bits
      {77, "/mnt", -1, "/mnt"},             // not in the table
      {30, "/mnt", -1, "/mnt"},             // parent chain breaks
      {42, "/mnt", -1, "/mnt"},             // parent chain loops
      {51, "/mnt", -1, "/mnt"},             // parent is itself
  };
  for (const auto& c : cases) {
    QString path;
    EXPECT_EQ(append_entry_path(t, c.id, 0, c.display, path), c.result) << c.id;
    EXPECT_EQ(path, c.path) << c.id;
  }
  QString appended = "x:";
  append_entry_path(t, 10, 0, "", appended);
  EXPECT_EQ(appended, "x:/docs");
}
