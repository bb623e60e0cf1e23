/*
 * Checks `scan_table_c` against simpler references built from the same rows. Row order and content
 * are compared with a sort by path and then id, and `folder_path` with the text before the last
 * '/'. Filtering is compared with `scan_filter_c` applied to a sorted row list. Folder membership
 * is compared with `rows_to_write` by id and with a prefix match on folder names. `fixture`
 * supplies rows of odd shapes: unknown paths, folders without ids, duplicate names and mismatched
 * paths.
 */
#include "results/scan_table.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "results/scan_filter.h"
#include "results/scan_rows.h"

namespace {

// Every field is derived from the id, so rows differ in each column. Size is id*1000, the date is
// 0 when id is a multiple of 3, odd ids are deleted and only multiples of 4 are good. The path is
// '/' plus folders plus name, e.g. {"docs","old"} with "b.txt" gives "/docs/old/b.txt"; with
// `path_known` false it stays empty.
scan_row_s row(uint64_t id, const QString& name, QStringList folders, QList<uint64_t> ids,
               bool path_known = true) {
  scan_row_s r;
  r.id = id;
  r.name = name;
  r.folders = folders;
  r.folder_ids = ids;
  if (path_known) r.path = u'/' + (folders + QStringList{name}).join(u'/');
  r.type = extension_of(name);
  r.size = id * 1000;
  r.modified = id % 3 ? 1700000000 + int64_t(id) : 0;
  r.created = 1600000000 + int64_t(id);
  r.accessed = 1650000000;
  r.deleted = id % 2;
  r.flags = uint32_t(id);
  r.condition = id % 4 == 0 ? scan_condition_e::good : scan_condition_e::overwritten;
  return r;
}

// A folder is a row marked as a directory with its type cleared.
scan_row_s folder(uint64_t id, const QString& name, QStringList folders = {}, QList<uint64_t> ids = {}) {
  scan_row_s r = row(id, name, folders, ids);
  r.directory = true;
  r.type.clear();
  return r;
}

// Flattens every field into one comma-separated string, so a difference in any column shows in the
// failure output.
QString text(const scan_row_s& r) {
  QStringList ids;
  for (uint64_t id : r.folder_ids) ids << QString::number(id);
  return QStringList{QString::number(r.id),
                     r.name,
                     r.folders.join('|'),
                     ids.join('|'),
                     r.path,
                     QString::number(r.size),
                     QString::number(r.modified),
                     QString::number(r.created),
                     QString::number(r.accessed),
                     r.short_name,
                     QString::number(r.flags),
                     QString::number(r.deleted),
                     QString::number(r.directory),
                     r.type,
                     QString::number(r.offset),
                     QString::number(int(r.condition)),
                     QString::number(int(r.name_source)),
                     r.layout}
      .join(", ");
}

// Rows of every shape the engines list, in the order an engine might hand them.
QList<scan_row_s> fixture() {
  QList<scan_row_s> rows;
  scan_row_s docs = folder(10, "docs");
  docs.short_name = "DOCS";
  rows << docs << folder(11, "old", {"docs"}, {10});
  scan_row_s b = row(3, "b.txt", {"docs", "old"}, {10, 11});
  b.short_name = "B.TXT";
  b.layout = "fat-chain";
  rows << b << row(4, "a b.txt", {}, {}) << row(5, "x.txt", {"a"}, {12}) << folder(12, "a")
       << row(6, "y.txt", {"a b"}, {13}) << folder(13, "a b");
  // The empty path sorts before every path that starts with '/'.
  rows << row(7, "lost.txt", {"old"}, {11}, false);  // a lost folder: its path is unknown
  rows << row(8, "deep.jpg", {"p", "q", "r", "s", "t"}, {60, 61, 62, 63, 64});
  // Folder names but no ids, and a type "jpg" that differs from the name's "jpeg".
  scan_row_s carved = row(9, "holiday.jpeg", {"jpg", "2019"}, {});  // names only, a type of its own
  carved.type = "jpg";
  carved.offset = 4096;
  carved.name_source = name_source_e::metadata;
  rows << carved << row(14, "00000001.jpg", {"jpg"}, {});
  // Its path does not follow from its folders, so ordering must use `path`, not the folder names.
  scan_row_s moved = row(15, "z.txt", {"x"}, {20});  // a path its folders do not give
  moved.path = "/elsewhere/z.txt";
  rows << moved << row(16, "p.txt", {"m", "n"}, {30});  // ids for some of its folders only
  // The same path for ids 41 and 40, so only the id tie-break puts 40 first.
  rows << row(41, "dup.txt", {}, {}) << row(40, "dup.txt", {}, {});
  // Both files name the folder "#ld", but only id 50 has a folder row; 53 has none.
  rows << row(51, "c.txt", {"#ld"}, {50}) << row(52, "d.txt", {"#ld"}, {53});
  // Non-ASCII names: a fullwidth '!' and a character beyond the BMP, which order by UTF-16 code
  // units.
  rows << row(17, QString::fromUtf16(u"\uFF01.txt"), {}, {})
       << row(18, QString::fromUtf16(u"\U0001F600.txt"), {}, {});
  // Folder id 10 appears here under the name "DOCS~1", so lookups by id and by name give different
  // answers.
  rows << row(19, "e.txt", {"DOCS~1"}, {10});  // a folder id seen under another name
  rows << folder(20, "x") << folder(30, "m") << folder(50, "#ld") << folder(62, "r", {"p", "q"}, {60, 61});
  return rows;
}

}  // namespace

// Every row comes back whole, in scan_rows' order (paths compared as strings, '/' included).
TEST(ScanTable, KeepsEveryRowInPathOrder) {
  const QList<scan_row_s> rows = fixture();
  QList<scan_row_s> expected = rows;
  // The reference order: path as a plain string, ties broken by id.
  std::sort(expected.begin(), expected.end(), [](const scan_row_s& a, const scan_row_s& b) {
    return a.path != b.path ? a.path < b.path : a.id < b.id;
  });
  const scan_table_c table(rows);
  ASSERT_EQ(table.size(), expected.size());
  // `file_count` counts the rows that are not directories.
  EXPECT_EQ(table.file_count(),
            std::count_if(rows.begin(), rows.end(), [](auto& r) { return !r.directory; }));
  for (qsizetype i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(text(table.at(i)), text(expected[i])) << "row " << i;
    // The expected folder is the text before the last '/': "/docs/old/b.txt" gives "/docs/old",
    // "/a b.txt" gives "/", and lost.txt's empty path gives "?".
    const qsizetype slash = expected[i].path.lastIndexOf(u'/');
    const QString folder = slash > 0 ? expected[i].path.left(slash) : slash == 0 ? "/" : "?";
    EXPECT_EQ(table.folder_path(i), folder) << "row " << i;
  }
  // With no path known, `shown_path` puts "?" before the name.
  EXPECT_EQ(shown_path(table.at(table.find(7))), QString("?/lost.txt"));
  // An id that no row has gives -1.
  EXPECT_EQ(table.find(999), -1);
}

TEST(ScanTable, FilterPassesWhatTheRowFilterPasses) {
  QList<scan_row_s> rows = fixture();
  // Sorted the same way as the table, so the two `apply` overloads yield the same index lists.
  std::sort(rows.begin(), rows.end(), [](const scan_row_s& a, const scan_row_s& b) {
    return a.path != b.path ? a.path < b.path : a.id < b.id;
  });
  const scan_table_c table(rows);
  const scan_filter_s filters[] = {
      {.name = "txt"},
      {.name = "*.JP*G"},
      {.name = QString::fromUtf16(u"\U0001F600*")},
      {.types = {type_group_e::pictures}},
      {.min_size = 5000, .max_size = 16000},
      {.since = 1700000005},
      {.conditions = {scan_condition_e::good}},
      {.name = "d", .types = {type_group_e::documents}, .min_size = 1},
  };
  for (const scan_filter_s& filter : filters) {
    const scan_filter_c pass(filter);
    EXPECT_EQ(pass.apply(table), pass.apply(rows).files) << filter.name.toStdString();
  }
}

// A folder's files as the command line chooses them (by id), or by folder names.
TEST(ScanTable, FilesBelowAFolder) {
  QList<scan_row_s> rows = fixture();
  const scan_table_c table(rows);
  // The reference rows are replaced by the table's own order, so `rows_to_write` lists ids in the
  // order the loop below walks the table.
  rows.clear();
  for (qsizetype i = 0; i < table.size(); ++i) rows << table.at(i);
  // These include 10, which e.txt reaches under another name; 50, whose name "#ld" is shared; and
  // 62, a nested folder.
  for (uint64_t id : {10, 11, 12, 20, 30, 50, 62}) {
    QString error;
    QList<uint64_t> want, got;
    for (const scan_row_s& r : rows_to_write(rows, {id}, false, &error)) want << r.id;
    const std::vector<bool> marked = table.folders_below(id);
    for (qsizetype i = 0; i < table.size(); ++i)
      if (!table.row(i).directory && table.below(i, id, marked)) got << table.row(i).id;
    // Ids that `rows_to_write` rejects with an error are left unchecked.
    if (error.isEmpty()) {
      EXPECT_EQ(got, want) << "folder " << id;
    }
  }
  // The reference takes files whose leading folder names equal the list; "nothing" matches no row,
  // so both lists stay empty.
  for (const QStringList& names : {QStringList{"jpg"}, QStringList{"jpg", "2019"}, QStringList{"docs"},
                                   QStringList{"p", "q", "r"}, QStringList{"m"}, QStringList{"nothing"}}) {
    QList<uint64_t> want, got;
    for (const scan_row_s& r : rows)
      if (!r.directory && r.folders.mid(0, names.size()) == names) want << r.id;
    // The marks are computed once per name list and then passed to `under` for each row.
    const std::vector<bool> marked = table.folders_under(names);
    for (qsizetype i = 0; i < table.size(); ++i)
      if (!table.row(i).directory && table.under(i, names, marked)) got << table.row(i).id;
    EXPECT_EQ(got, want) << names.join('/').toStdString();
  }
}
