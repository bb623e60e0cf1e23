/*
 * Tests name-pattern matching, the row filter, the folder set it reports and the type-group table.
 * The `file` helper builds rows whose type comes from `extension_of`, so type groups follow each
 * name. The two filter tests call `scan_filter_c::apply`. One turns the passing indices back into
 * names in input order. The other checks the indices and the set of folder ids taken from the
 * passing files' `folder_ids`.
 */
#include "results/scan_filter.h"

#include <gtest/gtest.h>

namespace {

// Defaults give a 100-byte, dated, good file, so each case changes only the field it tests; the
// type is whatever `extension_of` gives for the name, so "b.JPG" and "a.jpg" both reach the
// pictures group.
scan_row_s file(const QString& name, uint64_t size = 100, int64_t modified = 1700000000,
                scan_condition_e condition = scan_condition_e::good) {
  scan_row_s row;
  row.name = name;
  row.type = extension_of(name);
  row.size = size;
  row.modified = modified;
  row.condition = condition;
  return row;
}

}  // namespace

// Each case is a pattern, a name and the expected answer; a failure prints both strings.
TEST(NamePattern, WildcardsAndCase) {
  const struct {
    const char16_t* pattern;
    const char16_t* name;
    bool match;
  } cases[] = {
      {u"", u"anything.txt", true},
      {u"*.jpg", u"photo.jpg", true},
      {u"*.jpg", u"PHOTO.JPG", true},
      {u"*.jpg", u"photo.jpg.txt", false},  // a wildcard pattern matches the whole name
      {u"*.jpg", u".jpg", true},            // '*' takes nothing
      {u"photo?.jpg", u"photo1.jpg", true},
      {u"photo?.jpg", u"photo.jpg", false},  // '?' takes exactly one
      {u"photo?.jpg", u"photo12.jpg", false},
      {u"*a*b*c", u"xxaxxbxxbxxc", true},  // backtracking over several stars
      {u"*a*b*c", u"xxaxxbxxbxxcx", false},
      {u"**", u"", true},
      {u"?", u"", false},
      {u"report", u"old_REPORT.txt", true},  // without wildcards: anywhere in the name
      {u"report", u"repo.txt", false},
      {u"#eport*", u"#eport.txt", true},         // a deleted FAT name's mark is an ordinary character
      {u"ÜNÏCÖDÉ*", u"ünïcödé 名前.txt", true},  // Unicode case folding
      {u"*名前*", u"ünïcödé 名前.txt", true},
      {u"straße", u"STRASSE.txt", false},  // folding is per character: ß stays ß
      {u"ΣΟΦΊΑ.txt", u"σοφία.TXT", true},
      {u"?.txt", u"\U0001F600.txt", true},  // '?' takes a whole character beyond the BMP
      {u"файл.TXT", u"ФАЙЛ.txt", true},
  };
  for (const auto& c : cases) {
    // Built from UTF-16 literals, so the emoji becomes a surrogate pair that '?' must still take
    // as one character.
    const QString pattern = QString::fromUtf16(c.pattern), name = QString::fromUtf16(c.name);
    EXPECT_EQ(name_pattern_c(pattern).matches(name), c.match)
        << pattern.toStdString() << " on " << name.toStdString();
  }
}

TEST(ScanFilter, RangesTypesConditionsAndTheirCombination) {
  // a and b sit on both boundaries: a is exactly 10 KiB at 1704067200, b one byte and one second
  // less, so every inclusive bound splits them; f's modified time of 0 stands for no date.
  const QList<scan_row_s> rows = {
      file("a.jpg", 10 * 1024, 1704067200),      // 2024-01-01 00:00 UTC
      file("b.JPG", 10 * 1024 - 1, 1704067199),  // a byte and a second less
      file("c.docx", 500000, 1710000000, scan_condition_e::partly),
      file("d.mkv", 3000000000ull, 1720000000, scan_condition_e::overwritten),
      file("e.xyz", 1, 1720000000, scan_condition_e::unknown),
      file("f", 1, 0, scan_condition_e::unknown),  // no extension, no date
  };
  // Joins the passing names with spaces in the rows' order, so an empty result compares as "".
  const auto names = [&](const scan_filter_s& f) {
    QStringList out;
    for (const qsizetype i : scan_filter_c(f).apply(rows).files) out << rows[i].name;
    return out.join(u' ');
  };
  // A default filter counts as empty and passes all six rows, f included.
  scan_filter_s f;
  EXPECT_TRUE(f.empty());
  EXPECT_EQ(names(f), "a.jpg b.JPG c.docx d.mkv e.xyz f");

  // The loop below also requires `empty()` to be false for each filter, so "empty range" (min 2,
  // max 1) counts as set although nothing can pass it. In "until", f fails even though its 0 lies
  // below the bound, so a zero date fails both date bounds rather than counting as 1970.
  const struct {
    const char* what;
    scan_filter_s filter;
    const char* expected;
  } cases[] = {
      {"min size, inclusive", {.min_size = 10 * 1024}, "a.jpg c.docx d.mkv"},
      {"max size, inclusive", {.max_size = 10 * 1024}, "a.jpg b.JPG e.xyz f"},
      {"size range", {.min_size = 10 * 1024, .max_size = 500000}, "a.jpg c.docx"},
      {"beyond 4 GiB", {.min_size = 2999999999ull}, "d.mkv"},
      {"since, inclusive; no date fails", {.since = 1704067200}, "a.jpg c.docx d.mkv e.xyz"},
      {"until, inclusive", {.until = 1704067200}, "a.jpg b.JPG"},
      {"date range", {.since = 1704067200, .until = 1710000000}, "a.jpg c.docx"},
      {"pictures, any case of extension", {.types = {type_group_e::pictures}}, "a.jpg b.JPG"},
      {"two groups", {.types = {type_group_e::documents, type_group_e::video}}, "c.docx d.mkv"},
      {"other: unknown and no extension", {.types = {type_group_e::other}}, "e.xyz f"},
      {"condition", {.conditions = {scan_condition_e::good}}, "a.jpg b.JPG"},
      {"conditions", {.conditions = {scan_condition_e::partly, scan_condition_e::unknown}}, "c.docx e.xyz f"},
      {"name and size", {.name = "*.jpg", .min_size = 10 * 1024}, "a.jpg"},
      {"every part",
       {.name = "?.*",
        .types = {type_group_e::documents, type_group_e::pictures},
        .min_size = 1,
        .max_size = 1000000,
        .since = 1704067200,
        .until = 1720000000,
        .conditions = {scan_condition_e::good, scan_condition_e::partly}},
       "a.jpg c.docx"},
      {"nothing passes", {.name = "*.png"}, ""},
      {"empty range", {.min_size = 2, .max_size = 1}, ""},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(c.filter.empty()) << c.what;
    EXPECT_EQ(names(c.filter), c.expected) << c.what;
  }
}

TEST(ScanFilter, FindsFilesAtEveryDepthAndNamesTheFoldersHoldingThem) {
  scan_row_s docs, deep, pics;
  // docs (10) holds deep (11); pics (20) is a separate top folder.
  docs.id = 10, docs.name = "docs", docs.directory = true;
  deep.id = 11, deep.name = "deep", deep.directory = true, deep.folder_ids = {10};
  pics.id = 20, pics.name = "pics", pics.directory = true;
  scan_row_s inner = file("inner.jpg"), top = file("top.txt"), other = file("other.jpg");
  // inner lists its whole ancestry, 10 then 11, so a match of inner reports both folders.
  inner.id = 1, inner.folder_ids = {10, 11};
  top.id = 2, top.folder_ids = {10};
  other.id = 3, other.folder_ids = {20};
  // A directory row named "docs": the "docs" filter below passes nothing, which shows that
  // directories are never passed, whatever their name.
  scan_row_s named_like_a_folder = docs;  // folders themselves never pass
  const QList<scan_row_s> rows = {docs, deep, pics, inner, top, other, named_like_a_folder};

  const filter_result_s jpg = scan_filter_c({.name = "*.jpg"}).apply(rows);
  // Indices 3 and 5 are inner and other; their `folder_ids` give 10 and 11 from inner and 20 from
  // other.
  EXPECT_EQ(jpg.files, (QList<qsizetype>{3, 5}));
  EXPECT_EQ(jpg.folders, (QSet<uint64_t>{10, 11, 20}));
  const filter_result_s txt = scan_filter_c({.name = "*.txt"}).apply(rows);
  EXPECT_EQ(txt.files, QList<qsizetype>{4});
  // Only top passes, and it lists only 10.
  EXPECT_EQ(txt.folders, QSet<uint64_t>{10}) << "deep holds no match";
  const filter_result_s none = scan_filter_c({.name = "docs"}).apply(rows);
  EXPECT_TRUE(none.files.isEmpty());
  EXPECT_TRUE(none.folders.isEmpty());
}

TEST(TypeGroup, NamesAndTable) {
  // Each group's name, upper-cased, must map back to the same group, so the name lookup ignores
  // case; `back` starts as other so the check needs a real write for the other groups.
  for (int i = 0; i < type_group_count; ++i) {
    const auto group = static_cast<type_group_e>(i);
    type_group_e back = type_group_e::other;
    EXPECT_TRUE(type_group_from_name(type_group_name(group).toUpper(), &back));
    EXPECT_EQ(back, group);
  }
  type_group_e unused;
  EXPECT_FALSE(type_group_from_name("photos", &unused));
  EXPECT_EQ(type_group_of("cr2"), type_group_e::pictures);
  EXPECT_EQ(type_group_of("pdf"), type_group_e::documents);
  EXPECT_EQ(type_group_of("flac"), type_group_e::audio);
  EXPECT_EQ(type_group_of("mov"), type_group_e::video);
  EXPECT_EQ(type_group_of("7z"), type_group_e::archives);
  // An empty extension, as for a name without one, falls into other.
  EXPECT_EQ(type_group_of(""), type_group_e::other);
}
