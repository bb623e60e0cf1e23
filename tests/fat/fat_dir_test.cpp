/*
 * Exercises fat_dir_c, a cursor over one directory of a volume attached to fat_fs_c. open sets the
 * cursor at the root, and each read fills a fat_entry_info_s with the next entry; a short name
 * starting with 0 marks the end. set_start followed by read(nullptr) moves the cursor to the
 * directory that begins at a cluster. The parameterised tests run on three script-made images. The
 * rest build a small image with fat_test_image to test long-name matching, looping or broken
 * cluster chains, and the rebuilding of deleted entries' names.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <functional>

#include "engines/fat/fat_dir_c.h"
#include "engines/fat/fat_fs_c.h"
#include "engines/fat/fat_result.h"
#include "fat_fixture.h"
#include "fat_test_image.h"

namespace {

struct listed_s {
  QString name;  // the long name when there is one, else the short name
  // Attribute bits as the cursor reports them, compared against the dir, archive and deleted
  // constants below.
  uint8_t attributes;
  bool has_long_name;
  // Defaulted so that vectors of entries compare field by field and in order, which the root
  // listing relies on.
  bool operator==(const listed_s&) const = default;
};

// Lets gtest print a listed_s in failure messages, with the attributes in hex and a marker for
// long names.
std::ostream& operator<<(std::ostream& os, const listed_s& e) {
  return os << e.name.toStdString() << " 0x" << std::hex << int(e.attributes)
            << (e.has_long_name ? " long" : "");
}

// Every entry of the directory the cursor is at, until its end or a failure.
std::vector<listed_s> list(fat_dir_c& dir, int* last_result = nullptr, size_t long_units = 256) {
  std::vector<listed_s> out;
  // The cursor writes long names here; long_units lets a test offer a buffer that is too small for
  // a name.
  std::vector<char16_t> long_name(long_units);
  fat_entry_info_s info;
  info.long_name = long_name.data();
  info.long_name_size = long_units;
  int result;
  // A successful read with a short name starting with 0 is the end of the directory; any other
  // result also stops the loop.
  while ((result = dir.read(&info)) == fat_ok && info.short_name[0] != 0) {
    // An entry counts as long-named only when the cursor wrote a nonzero first unit; otherwise its
    // short name is listed.
    const bool has_long = long_name[0] != 0;
    out.push_back(
        {QString::fromUtf16(has_long ? long_name.data() : info.short_name), info.attributes, has_long});
  }
  // This is fat_ok after a clean end, else the failure that stopped the listing.
  if (last_result) *last_result = result;
  return out;
}

// Reads on from the cursor's position and returns the start cluster of the first entry named
// `name`, by long name if present, else by short name. The cursor is left just past that entry.
// Returns 0 when nothing matches, which callers reject with ASSERT_GE(.., 2).
uint32_t start_of(fat_dir_c& dir, const QString& name) {
  char16_t long_name[256];
  fat_entry_info_s info;
  info.long_name = long_name;
  info.long_name_size = 256;
  while (dir.read(&info) == fat_ok && info.short_name[0] != 0)
    if (QString::fromUtf16(long_name[0] ? long_name : info.short_name) == name) return info.start_cluster;
  return 0;
}

class FatDirFixture : public ::testing::TestWithParam<const char*> {
 protected:
  // Each instance reads the one image named by the parameter; REQUIRE_FIXTURE stops the test when
  // the script could not make the images.
  void SetUp() override {
    REQUIRE_FIXTURE(fat_fixture().run);
    source = std::make_unique<image_source_c>(fat_fixture_dir() + "/" + GetParam());
    ASSERT_TRUE(source->ok());
    fs.attach(*source, {});
  }
  // Declared before fs, so it is destroyed after fs.
  std::unique_ptr<image_source_c> source;
  fat_fs_c fs;
};

// Attribute bits: directory, archive, and the flag the cursor sets on deleted entries.
constexpr uint8_t dir = 0x10, archive = 0x20, deleted = 0x40;

}  // namespace

TEST_P(FatDirFixture, RootListsLiveAndDeletedEntries) {
  fat_dir_c root;
  ASSERT_EQ(root.open(fs, "/"), fat_ok);
  int result;
  // Entries are in disk order; a deleted entry's short name shows '?' in place of its overwritten
  // first character.
  const std::vector<listed_s> expected = {
      {"docs", dir, false},
      {"数据目录", dir, true},
      {"?lddir", dir | deleted, false},
      {"?OCUMENT.DOC", archive | deleted, false},
      {"?mpty.txt", archive | deleted, false},
  };
  EXPECT_EQ(list(root, &result), expected);
  EXPECT_EQ(result, fat_ok);
  // At the end the cursor keeps answering "no more".
  fat_entry_info_s info;
  // Reading again at the end still succeeds with an empty short name rather than an error.
  EXPECT_EQ(root.read(&info), fat_ok);
  EXPECT_EQ(info.short_name[0], 0);
}

TEST_P(FatDirFixture, LongNamesOfLiveAndDeletedEntriesAndNoDotEntries) {
  fat_dir_c cursor;
  ASSERT_EQ(cursor.open(fs, "/"), fat_ok);
  // start_of leaves the cursor in the middle of the root; set_start plus read(nullptr) then moves
  // it to the start of docs without filling an entry.
  const uint32_t docs = start_of(cursor, "docs");
  ASSERT_GE(docs, 2u);
  cursor.set_start(docs);
  ASSERT_EQ(cursor.read(nullptr), fat_ok);
  // No '.' or '..' entries are expected, so the cursor must leave them out.
  const std::vector<listed_s> expected = {
      {"nested", dir, false},
      {"readme.txt", archive, false},
      {"?eport.txt", archive | deleted, false},
      {"A long name with spaces.bin", archive | deleted, true},
  };
  auto listed = list(cursor);
  // The order on disk is the order of copying; compare as sets of what a user sees.
  std::sort(listed.begin(), listed.end(), [](auto& a, auto& b) { return a.name < b.name; });
  auto sorted = expected;
  std::sort(sorted.begin(), sorted.end(), [](auto& a, auto& b) { return a.name < b.name; });
  EXPECT_EQ(listed, sorted);
}

TEST_P(FatDirFixture, LongNameThatDoesNotFitTheBufferIsLeftEmpty) {
  fat_dir_c root;
  ASSERT_EQ(root.open(fs, "/"), fat_ok);
  const auto listed = list(root, nullptr, 4);  // "数据目录" needs 5 units with its terminator
  ASSERT_GE(listed.size(), 2u);
  // listed[1] is the long-named directory, the second root entry in the order checked by the first
  // test.
  EXPECT_FALSE(listed[1].has_long_name);
  EXPECT_NE(listed[1].name, "数据目录");  // the short name stands in
}

// Two cursors sit at the same place. b is sent to cluster 1 and then to cluster_limit, both
// outside the data clusters 2..cluster_limit-1, and each attempt fails at read(nullptr).
TEST_P(FatDirFixture, RewindToClusterOneFailsAndKeepsThePosition) {
  fat_dir_c a, b;
  ASSERT_EQ(a.open(fs, "/"), fat_ok);
  ASSERT_EQ(b.open(fs, "/"), fat_ok);
  fat_entry_info_s info;
  ASSERT_EQ(a.read(&info), fat_ok);
  ASSERT_EQ(b.read(&info), fat_ok);
  b.set_start(1);
  EXPECT_EQ(b.read(nullptr), fat_broken);
  b.set_start(fs.cluster_limit);
  EXPECT_EQ(b.read(nullptr), fat_broken);
  // After both failures, b must still give the same next entry as a, which was never moved.
  fat_entry_info_s from_a, from_b;
  ASSERT_EQ(a.read(&from_a), fat_ok);
  ASSERT_EQ(b.read(&from_b), fat_ok);
  EXPECT_EQ(QString::fromUtf16(from_a.short_name), QString::fromUtf16(from_b.short_name));
  EXPECT_EQ(from_a.start_cluster, from_b.start_cluster);
}

TEST_P(FatDirFixture, CursorsOfAnEarlierMountAreStale) {
  fat_dir_c root;
  ASSERT_EQ(root.open(fs, "/"), fat_ok);
  // Attaching again starts a new mount; cursors opened before it answer fat_stale.
  fs.attach(*source, {});
  fat_entry_info_s info;
  EXPECT_EQ(root.read(&info), fat_stale);
  fat_dir_c fresh;
  ASSERT_EQ(fresh.open(fs, "/"), fat_ok);
  // Opening a fresh cursor does not revive the old one.
  EXPECT_EQ(root.read(&info), fat_stale);
  EXPECT_EQ(fresh.read(&info), fat_ok);
  // docs is a root directory in every image, yet open answers fat_no_path for it; subdirectories
  // are reached through set_start.
  EXPECT_EQ(fresh.open(fs, "/docs"), fat_no_path);
  fat_dir_c never_opened;
  // A cursor that was never opened is answered like a stale one.
  EXPECT_EQ(never_opened.read(&info), fat_stale);
}

// Each image name becomes GetParam() for one run of every TEST_P above.
INSTANTIATE_TEST_SUITE_P(Images, FatDirFixture, ::testing::Values("fat12.img", "fat16.img", "fat32.img"));

namespace {

fat_test_image::entry_s file(const char* name, uint32_t cluster, uint32_t size = 100) {
  // Builds a short entry with the archive attribute and a default size of 100 bytes.
  return {name, 0x20, cluster, size};
}

// Mounts the image and points the cursor at the directory starting at `cluster`.
void open_cluster(fat_test_image& image, fat_fs_c& fs, fat_dir_c& cursor, uint32_t cluster) {
  fs.attach(image.source, {});
  ASSERT_EQ(cursor.open(fs, "/"), fat_ok);
  // The read(nullptr) that follows is where a bad cluster is reported, as the cluster 1 test
  // shows.
  cursor.set_start(cluster);
  ASSERT_EQ(cursor.read(nullptr), fat_ok);
}

}  // namespace

// Five short entries, each preceded by long-name parts that are right or wrong in one way. Only a
// part whose order, checksum and position all match yields a long name.
TEST(FatDir, LongNamePartsMustMatchTheirShortEntry) {
  fat_test_image image;
  // A long name "ab" for "AB      TXT": one part, order 1 | 0x40, checksum of the short name.
  auto long_part = [](uint8_t* slot, uint8_t order, uint8_t checksum) {
    // Unused name units are 0xFFFF. Byte 11 set to 0x0F marks a long-name part, byte 13 holds the
    // checksum and bytes 26-27 the zero cluster. Units at bytes 1-6 hold 'a', 'b' and a 0
    // terminator.
    std::memset(slot, 0xFF, 32);
    slot[0] = order;
    slot[11] = 0x0F, slot[12] = 0, slot[13] = checksum, slot[26] = slot[27] = 0;
    slot[1] = 'a', slot[2] = 0, slot[3] = 'b', slot[4] = 0, slot[5] = slot[6] = 0;
  };
  const uint8_t good = 0x6E;  // checksum of "AB      TXT"
  uint8_t* root = image.sector(fat_test_image::root_sector);
  // Order 0x41 is part number 1 with the 0x40 last-part flag, so this one part makes the whole
  // name.
  long_part(root + 0 * 32, 0x41, good);
  image.root(1, file("AB      TXT", 2));
  long_part(root + 2 * 32, 0x41, good ^ 1);  // wrong checksum
  image.root(3, file("AB      TXT", 3));
  long_part(root + 4 * 32, 0x42, good);  // says two parts, only one follows
  image.root(5, file("AB      TXT", 4));
  long_part(root + 6 * 32, 0x41, good);
  // The label does not appear in the listing, and standing between the part and the short entry it
  // breaks the match.
  image.root(7, {"LABEL      ", 0x08});  // a volume label in between
  image.root(8, file("AB      TXT", 5));
  long_part(root + 9 * 32, 0xE5, good);  // a deleted part: the name is rebuilt by position
  // The split literal keeps the \xE5 escape from taking the following B as another hex digit. A
  // first byte of 0xE5 marks the short entry as deleted.
  image.root(10, file("\xE5"
                      "B      TXT",
                      6));

  fat_fs_c fs;
  fs.attach(image.source, {});
  fat_dir_c cursor;
  ASSERT_EQ(cursor.open(fs, "/"), fat_ok);
  // Only the first and last entries get 'ab'. The last one also carries the deleted flag: 0x20 |
  // 0x40 = 0x60.
  const std::vector<listed_s> expected = {
      {"ab", 0x20, true},      {"AB.TXT", 0x20, false}, {"AB.TXT", 0x20, false},
      {"AB.TXT", 0x20, false}, {"ab", 0x60, true},
  };
  EXPECT_EQ(list(cursor), expected);
}

TEST(FatDir, LoopingDirectoryChainEnds) {
  fat_test_image image;
  // Sixteen 32-byte entries fill cluster 2's 512 bytes. All are deleted, so none of them ends the
  // directory.
  for (int i = 0; i < 16; ++i)
    image.in_dir(2, i,
                 file("\xE5"
                      "OOP    BIN",
                      10 + i));
  // Cluster 2's FAT entry points to itself, an endless chain.
  image.set_fat(2, 2);
  image.root(0, {"LOOP       ", 0x10, 2});
  fat_fs_c fs;
  fat_dir_c cursor;
  open_cluster(image, fs, cursor, 2);
  int result;
  // 65536 entries are 4096 passes over the 16 entries of cluster 2, and the listing still ends
  // with fat_ok rather than an error.
  EXPECT_EQ(list(cursor, &result).size(), 65536u);  // the index of a directory ends at 0xFFFF
  EXPECT_EQ(result, fat_ok);
}

TEST(FatDir, ChainEndingInAFreeClusterFailsWithTheLastEntryFilled) {
  fat_test_image image;
  for (int i = 0; i < 16; ++i)
    image.in_dir(2, i,
                 file("\xE5"
                      "ILE    BIN",
                      10 + i));
  image.set_fat(2, 0);  // a deleted directory: its clusters are free
  fat_fs_c fs;
  fat_dir_c cursor;
  open_cluster(image, fs, cursor, 2);
  fat_entry_info_s info;
  // Entries 0 to 14 lie inside the cluster and read normally.
  for (int i = 0; i < 15; ++i) ASSERT_EQ(cursor.read(&info), fat_ok) << i;
  // The sixteenth read hands back entry 15 but answers fat_broken because the chain continues into
  // a free cluster. Its start cluster is 10 + 15 = 25.
  EXPECT_EQ(cursor.read(&info), fat_broken);
  EXPECT_EQ(info.start_cluster, 25u);
  EXPECT_EQ(QString::fromUtf16(info.short_name), "?ILE.BIN");
}

namespace {

// Writes a deleted long-named entry at root slot `slot`, whose short name `stored` has 11
// characters and no dot, with the given start cluster. Returns pointers to its long-name parts so
// that cases can damage them.
std::vector<uint8_t*> put_deleted(fat_test_image& image, int slot, const std::u16string& name,
                                  const char* stored, uint32_t cluster) {
  return fat_test_image::deleted_long_entry(image.root_slot(slot), name, stored, cluster);
}

}  // namespace

// A deleted entry's name from the deleted parts before it, taken by position, or its short name
// alone when the parts do not make one.
TEST(FatDir, DeletedLongNamesAreRebuiltFromTheirParts) {
  const std::u16string holiday = u"Holiday photo.jpg";  // two parts
  // Each case builds one root, and then the entry starting at cluster 5 is checked for its rebuilt
  // name, or its short name where rebuilding is expected to fail. In the last case, 21 parts hold
  // 21 × 13 = 273 units, past the 255 a long name may have.
  const struct {
    const char* what;
    std::function<void(fat_test_image&)> make;
    const char* name;
    const char* short_name;
  } cases[] = {
      {"a name of two parts", [&](fat_test_image& i) { put_deleted(i, 0, holiday, "HOLIDA~1JPG", 5); },
       "Holiday photo.jpg", "HOLIDA~1.JPG"},
      {"a non-ASCII name whose short name begins with '_'",
       [&](fat_test_image& i) { put_deleted(i, 0, u"Überweisung März.pdf", "_BERWE~1PDF", 5); },
       "Überweisung März.pdf", "_BERWE~1.PDF"},
      {"parts that disagree on the checksum",
       [&](fat_test_image& i) { put_deleted(i, 0, holiday, "HOLIDA~1JPG", 5)[0][13] ^= 1; }, "?OLIDA~1.JPG",
       "?OLIDA~1.JPG"},
      {"parts whose checksum is not the short name's",
       [&](fat_test_image& i) {
         // Every part is shifted alike, so the parts agree with each other but not with the short
         // name's checksum.
         for (uint8_t* part : put_deleted(i, 0, holiday, "HOLIDA~1JPG", 5)) part[13] += 3;
       },
       "?OLIDA~1.JPG", "?OLIDA~1.JPG"},
      {"another entry's part before a terminated name",
       [&](fat_test_image& i) {
         put_deleted(i, 0, u"x", "X       TXT", 4);  // its part stays, its short entry is overwritten
         put_deleted(i, 1, holiday, "HOLIDA~1JPG", 5);
       },
       "Holiday photo.jpg", "HOLIDA~1.JPG"},
      {"a name filling its last part",
       [&](fat_test_image& i) { put_deleted(i, 0, u"Exactly13.txt", "EXACTL~1TXT", 5); }, "Exactly13.txt",
       "EXACTL~1.TXT"},
      {"another entry's part before a name filling its last part",
       [&](fat_test_image& i) {
         // Unlike the terminated Holiday name above, a 13-unit name with no terminator placed
         // after x's leftover part is expected to fall back to its short name.
         put_deleted(i, 0, u"x", "X       TXT", 4);
         put_deleted(i, 1, u"Exactly13.txt", "EXACTL~1TXT", 5);
       },
       "?XACTL~1.TXT", "?XACTL~1.TXT"},
      {"a unit other than 0xFFFF after the end",
       [&](fat_test_image& i) { put_deleted(i, 0, holiday, "HOLIDA~1JPG", 5)[0][30] = 'z'; }, "?OLIDA~1.JPG",
       "?OLIDA~1.JPG"},
      {"21 full parts, longer than any name",
       [&](fat_test_image& i) { put_deleted(i, 0, std::u16string(21 * 13, u'a'), "AAAAAA~1TXT", 5); },
       "?AAAAA~1.TXT", "?AAAAA~1.TXT"},
  };
  // Each case gets a fresh image, so no case sees another's entries.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fat_test_image image;
    c.make(image);
    fat_fs_c fs;
    fs.attach(image.source, {});
    fat_dir_c cursor;
    ASSERT_EQ(cursor.open(fs, "/"), fat_ok);
    char16_t long_name[256];
    fat_entry_info_s info, last;
    info.long_name = long_name;
    info.long_name_size = 256;
    QString name;
    // Other entries, such as x's, are passed over; only the one starting at cluster 5 is kept
    // along with its name.
    while (cursor.read(&info) == fat_ok && info.short_name[0] != 0)
      if (info.start_cluster == 5) {
        last = info;
        name = QString::fromUtf16(long_name[0] ? long_name : info.short_name);
      }
    EXPECT_EQ(name, QString::fromUtf8(c.name));
    EXPECT_EQ(QString::fromUtf16(last.short_name), QString::fromUtf8(c.short_name));
    // name_restored must be set exactly when the reported name differs from the short name.
    EXPECT_EQ(last.name_restored, name != QString::fromUtf8(c.short_name));
    // In every case the entry under test is a deleted archive file, 0x20 | 0x40.
    EXPECT_EQ(last.attributes, 0x60);
  }
}
