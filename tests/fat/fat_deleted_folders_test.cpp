#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <map>

#include "engines/fat/fat_free_dir_search_c.h"
#include "engines/fat/fat_recovery_c.h"
#include "fat_engine_run.h"
#include "fat_fixture.h"
#include "fat_test_image.h"

// Deleted folders longer than one cluster, and folders no entry reaches (listed as lost folders).

namespace {

using entry = fat_test_image::entry_s;
constexpr uint8_t dir = 0x10, deleted = 0x40;
constexpr uint32_t lost = fat_recovery_c::lost_folders_key;

entry file(std::string name, uint32_t cluster, uint32_t size = 100) {
  return {std::move(name), 0x20, cluster, size};
}
entry folder(std::string name, uint32_t cluster) { return {std::move(name), dir, cluster}; }

// "\xE5" "F0042  TXT": a deleted file's stored name, numbered.
std::string numbered(int n) {
  char name[12];
  std::snprintf(name, sizeof name,
                "\xE5"
                "F%04d  TXT",
                n);
  return name;
}

class FatDeletedFolders : public ::testing::Test {
 protected:
  void SetUp() override { use_utc(); }
  fat_test_image image;
  fat_recovery_c engine;
  void scan() { run_scan(engine, &image.source); }
  // The "." and ".." pair that starts every directory but the root.
  void start_directory(uint32_t cluster, uint32_t parent) {
    image.in_dir(cluster, 0, folder(".          ", cluster));
    image.in_dir(cluster, 1, folder("..         ", parent));
  }
  std::vector<uint32_t> children_of(uint32_t key) {
    std::vector<uint32_t> out;
    for (const fat_entry_s& e : engine.entries)
      if (e.parent == key && e.start_cluster != 0) out.push_back(e.start_cluster);
    std::sort(out.begin(), out.end());
    return out;
  }
};

}  // namespace

TEST_F(FatDeletedFolders, AllFiveClustersOfADeletedFolderAreRead) {
  image.root(0, folder("\xE5"
                       "IG        ",
                       10));
  start_directory(10, 0);
  std::vector<uint32_t> files;
  for (uint32_t c = 10, n = 0; c < 15; ++c)
    for (int slot = c == 10 ? 2 : 0; slot < 16; ++slot, ++n) {
      image.in_dir(c, slot, file(numbered(int(n)), 100 + n));
      files.push_back(100 + n);
    }
  std::memset(image.cluster(15), 'x', 512);  // the next cluster holds a file's text
  scan();
  EXPECT_EQ(children_of(10), files);
  for (uint32_t key : files) EXPECT_EQ(engine.entries[key].attributes, 0x20 | deleted);
  EXPECT_FALSE(engine.entries.contains(lost)) << "nothing is left unreached";
}

// The first cluster of a deleted folder is full; what follows it decides whether the walk goes on.
TEST_F(FatDeletedFolders, TheWalkStopsAtTheFirstClusterThatIsNotTheFolders) {
  const struct {
    const char* what;
    std::function<void(fat_test_image&)> next;  // fills cluster 11
    bool continues;
  } cases[] = {
      {"entries in a free cluster",
       [](fat_test_image& i) {
         i.in_dir(11, 0,
                  file("\xE5"
                       "NEXT   TXT",
                       150));
       },
       true},
      {"a file's text", [](fat_test_image& i) { std::memset(i.cluster(11), 'x', 512); }, false},
      {"free space", [](fat_test_image&) {}, false},
      {"free space filled with 0xF6", [](fat_test_image& i) { std::memset(i.cluster(11), 0xF6, 512); },
       false},
      {"entries of a cluster in use",
       [](fat_test_image& i) {
         i.in_dir(11, 0,
                  file("\xE5"
                       "NEXT   TXT",
                       150));
         i.set_fat(11, 0xFFF);
       },
       false},
      {"the first cluster of another folder",
       [](fat_test_image& i) {
         i.in_dir(11, 0, folder(".          ", 11));
         i.in_dir(11, 1, folder("..         ", 0));
         i.in_dir(11, 2,
                  file("\xE5"
                       "NEXT   TXT",
                       150));
       },
       false},
      {"an entry larger than the volume",
       [](fat_test_image& i) {
         i.in_dir(11, 0,
                  file("\xE5"
                       "NEXT   TXT",
                       150, 200 * 512 + 1));
       },
       false},
      {"an entry whose cluster lies past the volume",
       [](fat_test_image& i) {
         i.in_dir(11, 0,
                  file("\xE5"
                       "NEXT   TXT",
                       202));
       },
       false},
      {"an invalid date",
       [](fat_test_image& i) {
         entry e = file(
             "\xE5"
             "NEXT   TXT",
             150);
         e.write_date = 0x51A1;  // month 13
         i.in_dir(11, 0, e);
       },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fat_test_image fresh;
    image = fresh;
    image.root(0, folder("\xE5"
                         "NE        ",
                         10));
    start_directory(10, 0);
    for (int slot = 2; slot < 16; ++slot) image.in_dir(10, slot, file(numbered(slot), 100 + slot));
    c.next(image);
    scan();
    EXPECT_EQ(children_of(10).size(), c.continues ? 15u : 14u);
    EXPECT_EQ(engine.entries.contains(150) && engine.entries[150].parent == 10, c.continues);
  }
}

TEST_F(FatDeletedFolders, OrphanedFoldersAreListedOnceBelowLostFolders) {
  // Cluster 25: a folder whose entry is gone, holding a file and a sub-folder (cluster 24) by
  // entry; cluster 26 names 25 as its parent but 25 holds no entry for it.
  start_directory(25, 0);
  image.in_dir(25, 2,
               file("\xE5"
                    "ILE1   TXT",
                    120, 600));
  image.in_dir(25, 3, folder("SUB        ", 24));
  start_directory(24, 25);
  image.in_dir(24, 2, file("FILE2   TXT", 130, 10));
  start_directory(26, 25);
  image.in_dir(26, 2, file("FILE3   TXT", 131, 10));
  // Cluster 40: a directory's later cluster, without the "." pair.
  image.in_dir(40, 0,
               file("\xE5"
                    "ILE4   TXT",
                    132, 10));
  // Cluster 30: a deleted folder the root still reaches.
  image.root(0, folder("\xE5"
                       "ONE       ",
                       30));
  start_directory(30, 0);
  image.in_dir(30, 2,
               file("\xE5"
                    "ILE5   TXT",
                    133, 10));
  std::memset(image.cluster(120), 'A', 600);
  scan();

  std::vector<QString> paths;
  for (const auto& [path, e] : entries_by_path(engine)) paths.push_back(path);
  EXPECT_EQ(paths, (std::vector<QString>{"#ONE", "#ONE/#ILE5.TXT", "Lost folders", "Lost folders/#00000025",
                                         "Lost folders/#00000025/#00000026",
                                         "Lost folders/#00000025/#00000026/#ILE3.TXT",
                                         "Lost folders/#00000025/#ILE1.TXT", "Lost folders/#00000025/#UB",
                                         "Lost folders/#00000025/#UB/#ILE2.TXT", "Lost folders/#00000040",
                                         "Lost folders/#00000040/#ILE4.TXT"}));
  const fat_entry_s& node = engine.entries[lost];
  EXPECT_EQ(node.parent, 0u);
  EXPECT_EQ(node.attributes, dir);
  EXPECT_EQ(node.has_files, 1);
  EXPECT_EQ(engine.entries[25].attributes, dir | deleted);
  EXPECT_EQ(engine.entries[25].modified, 1614945600) << "the folder keeps the time of its \".\" entry";
  EXPECT_EQ(engine.get_found_count(), uint64_t(engine.entries.size() - 1));

  QTemporaryDir out;
  ASSERT_EQ(engine.recover_file(120, out.filePath("one")), 0);
  QFile written(out.filePath("one"));
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  EXPECT_EQ(written.readAll(), QByteArray(600, 'A'));
}

// A real volume made by mkfs.fat and mtools: a deleted tree whose folders span many clusters
// (made empty first, so that their clusters follow one another, then filled), and a deleted
// folder whose entry was then taken by a new file.
TEST(FatDeletedFolderImage, EveryFileOfTheDeletedTreesComesBackByteForByte) {
  const QString missing = missing_tool({"mkfs.fat", "mmd", "mcopy", "mdeltree", "python3"});
  if (!missing.isEmpty()) GTEST_SKIP() << missing.toStdString() << " is not installed";
  QTemporaryDir work;
  const QString script =
      QStringLiteral(R"(set -e; cd '%1'; export MTOOLS_SKIP_CHECK=1 PATH=$PATH:/sbin:/usr/sbin
    mkdir -p gone/inner LOST empty/inner
    python3 - <<'PY'
import random
rng = random.Random(33)  # the same bytes on every run
def put(path, size):
    with open(path, "wb") as f:
        f.write(rng.randbytes(size))
for i in range(1, 151): put(f"gone/a file with a long name {i}.txt", 300 + i * 7)
for i in range(1, 61): put(f"gone/inner/another long-named file {i}.bin", 900 + i)
for i in range(1, 21): put(f"LOST/F{i}.DAT", 100 + i)
PY
    (cd gone && find . -type f -exec touch ../empty/{} \;)
    mkfs.fat -C v.img -F 32 -s 1 -S 512 66000 > /dev/null
    mmd -i v.img ::/LOST ::/gone
    mcopy -i v.img empty/*.txt ::/gone/
    mmd -i v.img ::/gone/inner
    mcopy -i v.img empty/inner/* ::/gone/inner/
    mcopy -o -s -i v.img gone/* ::/gone/
    mcopy -i v.img LOST/* ::/LOST/
    mdeltree -i v.img ::/gone ::/LOST
    rm -r empty; mkdir empty; : > empty/NEW.TXT
    mcopy -i v.img empty/NEW.TXT ::/)");
  QString log;
  ASSERT_EQ(run_shell(script.arg(work.path()), &log), 0) << log.toStdString();
  use_utc();
  image_source_c source(work.filePath("v.img"));
  fat_recovery_c engine;
  run_scan(engine, &source);
  ASSERT_FALSE(engine.failure().failed());

  std::map<QByteArray, int> wanted;  // content hash -> files still to find
  for (QDirIterator it(work.path(), QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
    QFile f(it.next());
    if (!f.fileName().endsWith(".img") && f.size() > 0 && f.open(QIODevice::ReadOnly))
      ++wanted[QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256)];
  }
  ASSERT_EQ(wanted.size(), 230u);
  QTemporaryDir out;
  int lost_files = 0, tree_files = 0;
  for (const fat_entry_s& e : engine.entries) {
    if (e.attributes & dir) continue;
    ASSERT_EQ(engine.recover_file(e.start_cluster, out.filePath("f")), 0);
    QFile f(out.filePath("f"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const auto it = wanted.find(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256));
    if (it != wanted.end() && --it->second == 0) wanted.erase(it);
    QString path;
    engine.get_file_path(e.start_cluster, path);
    lost_files += path.startsWith("/media/stick/Lost folders/#");
    tree_files += path.startsWith("/media/stick/#one/");
  }
  EXPECT_TRUE(wanted.empty()) << wanted.size() << " files did not come back";
  EXPECT_EQ(tree_files, 210) << "in their folders";
  EXPECT_EQ(lost_files, 20) << "the folder whose entry was taken";
}

// The search through free space on a FAT32 made by mkfs.fat, read in blocks of 8 sectors (FAT
// blocks of 1024 entries, data reads of 8 clusters): directories whose first and later clusters
// lie on either side of a read, and of a FAT block, are found, as are one in a run of a single
// cluster and one in the volume's last cluster; what is read is the free space, once; the
// progress only grows, to the end.
TEST(FatFreeDirSearch, FindsDirectoriesAcrossReadAndFatBlockBoundaries) {
  if (const QString missing = missing_tool({"mkfs.fat"}); !missing.isEmpty())
    GTEST_SKIP() << missing.toStdString() << " is not installed";
  QTemporaryDir work;
  const QString path = work.filePath("v.img");
  QString log;
  ASSERT_EQ(run_shell("PATH=$PATH:/sbin:/usr/sbin mkfs.fat -C -F 32 -s 1 -S 512 '" + path + "' 40000", &log),
            0)
      << log.toStdString();
  image_source_c source(path);
  fat_fs_c fs;
  fs.attach(source, {});
  ASSERT_EQ(fs.mount_if_needed(), 0);
  ASSERT_EQ(fs.type, fat_fs_c::fat32);
  const uint32_t last = fs.cluster_limit - 1;
  QFile img(path);
  ASSERT_TRUE(img.open(QIODevice::ReadWrite));
  const auto put = [&](uint64_t at, const uint8_t* bytes, qint64 size) {
    ASSERT_TRUE(img.seek(qint64(at)));
    ASSERT_EQ(img.write(reinterpret_cast<const char*>(bytes), size), size);
  };
  const auto slot = [&](uint32_t cluster, int index, const entry& e) {
    uint8_t bytes[32];
    fat_test_image::write_entry(bytes, e);
    fat_test_image::put16(bytes + 20, e.cluster >> 16);  // FAT32's high half
    put(uint64_t{fs.cluster_sector(cluster)} * 512 + index * 32, bytes, 32);
  };
  // Used clusters that start runs: the run from 1016 breaks into reads at 1024, the FAT's second
  // block; 2000 is free alone.
  for (const uint32_t used : {1015u, 1999u, 2001u}) {
    uint8_t end[4];
    fat_test_image::put32(end, 0x0FFFFFFF);
    put(uint64_t{fs.fat_start} * 512 + used * 4, end, 4);
  }
  for (const uint32_t first : {10u, 1023u, 2000u, last}) {
    slot(first, 0, folder(".          ", first));
    slot(first, 1, folder("..         ", 0));
    slot(first, 2, file("FILE    TXT", 5000, 10));
  }
  slot(11, 0, file("LATER   TXT", 5001, 10));  // the run from 3 breaks into reads at 11
  slot(1024, 0, file("LATER   TXT", 5002, 10));
  img.close();

  fs.attach(source, {});
  ASSERT_EQ(fs.mount_if_needed(), 0);
  fat_free_dir_search_c search(fs, 8);
  std::vector<fat_free_dir_search_c::find_s> finds;
  std::vector<double> fractions;
  ASSERT_TRUE(search.run([&](double done) { return fractions.push_back(done), true; }, finds));
  std::vector<std::pair<uint32_t, int>> found;
  for (const auto& f : finds) found.emplace_back(f.cluster, int(f.probe.kind));
  const int first = fat_dir_probe_c::first_cluster, later = fat_dir_probe_c::later_cluster;
  EXPECT_EQ(found,
            (std::vector<std::pair<uint32_t, int>>{
                {10, first}, {11, later}, {1023, first}, {1024, later}, {2000, first}, {last, first}}));
  EXPECT_EQ(search.free_clusters, uint64_t{fs.cluster_limit} - 2 - 4) << "all but the root and three";
  EXPECT_EQ(search.free_bytes, search.free_clusters * 512);
  EXPECT_EQ(search.bytes_read, search.free_bytes);
  ASSERT_FALSE(fractions.empty());
  EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
  EXPECT_GT(fractions.back(), 0.99);
  EXPECT_LE(fractions.back(), 1.0);

  // A stop asked for part-way ends the search with what it found before.
  finds.clear();
  fat_free_dir_search_c stopped(fs, 8);
  EXPECT_TRUE(stopped.run([](double done) { return done < 0.5; }, finds));
  EXPECT_LT(stopped.bytes_read, stopped.free_bytes);
}
