#include <gtest/gtest.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryFile>
#include <algorithm>
#include <vector>

#include "engines/fat/fat_dir_c.h"
#include "engines/fat/fat_file_c.h"
#include "engines/fat/fat_fs_c.h"
#include "engines/fat/fat_result.h"
#include "fat_fixture.h"
#include "fat_test_image.h"

namespace {

// Reads the whole file in pieces of `chunk` bytes.
QByteArray read_all(fat_file_c& file, uint32_t chunk, bool deleted, int* result) {
  QByteArray data;
  std::vector<char> buffer(chunk);
  uint32_t done = 0;
  do {
    *result = file.read(buffer.data(), chunk, &done, deleted);
    data.append(buffer.data(), done);
  } while (*result == fat_ok && done > 0);
  return data;
}

// Copies sectors to a file itself, as the volume's device has the kernel do, but at most `most` bytes
// a call: short copies, part sectors among them, as a failing read leaves; 0 copies nothing.
class copying_source_c : public fat_sector_source_i {
 public:
  copying_source_c(fat_sector_source_i& inner, size_t most) : inner_(inner), most_(most) {}
  bool ready() override { return inner_.ready(); }
  int read(void* destination, uint64_t first_sector, uint32_t count) override {
    return inner_.read(destination, first_sector, count);
  }
  uint64_t copy(int out_fd, uint64_t first_sector, uint32_t count) override {
    std::vector<char> bytes(size_t{count} * 512);
    if (read(bytes.data(), first_sector, count) != 0) return 0;
    const size_t n = std::min(bytes.size(), most_);
    return write(out_fd, bytes.data(), n) == static_cast<ssize_t>(n) ? n : 0;
  }

 private:
  fat_sector_source_i& inner_;
  size_t most_;
};

// Writes the whole file as the engine does: runs copied where the source can, the rest read in
// pieces of 700 bytes and written.
QByteArray copy_all(fat_file_c& file, bool deleted, int* result) {
  QTemporaryFile out;
  if (!out.open()) return "no temporary file";
  char buffer[700];
  uint32_t done = 0;
  do {
    *result = file.copy_to(out.handle(), 4096, &done, deleted);
    if (done == 0 && *result == fat_ok) {
      *result = file.read(buffer, sizeof buffer, &done, deleted);
      if (write(out.handle(), buffer, done) != static_cast<ssize_t>(done)) return "write failed";
    }
  } while (*result == fat_ok && done > 0);
  QFile written(out.fileName());
  return written.open(QIODevice::ReadOnly) ? written.readAll() : "cannot read back";
}

QByteArray pattern(uint32_t clusters_of_512, char base) {
  QByteArray data;
  for (uint32_t i = 0; i < clusters_of_512 * 512; ++i) data.append(char(base + i / 512 + i % 7));
  return data;
}

}  // namespace

TEST(FatFile, DeletedFilesComeFromConsecutiveClustersWithoutTheFat) {
  REQUIRE_FIXTURE(fat_fixture().run);
  image_source_c source(fat_fixture_dir() + "/fat12.img");
  fat_fs_c fs;
  fs.attach(source, {});
  fat_dir_c cursor;
  ASSERT_EQ(cursor.open(fs, "/"), fat_ok);
  fat_entry_info_s info;
  uint32_t docs = 0;
  while (cursor.read(&info) == fat_ok && info.short_name[0] && !docs)
    if (QString::fromUtf16(info.short_name) == "docs") docs = info.start_cluster;
  cursor.set_start(docs);
  ASSERT_EQ(cursor.read(nullptr), fat_ok);
  while (cursor.read(&info) == fat_ok && info.short_name[0] &&
         QString::fromUtf16(info.short_name) != "?eport.txt") {
  }
  ASSERT_EQ(info.size, 10000u);
  ASSERT_EQ(fs.sectors_per_cluster, 4);

  QFile original(fat_fixture_dir() + "/files/docs/report.txt");
  ASSERT_TRUE(original.open(QIODevice::ReadOnly));
  const QByteArray expected = original.readAll();
  for (const uint32_t chunk : {1u, 511u, 512u, 513u, 2048u, 7000u, 65536u}) {
    fat_file_c file;
    file.open(fs, info.start_cluster, info.size);
    source.sectors_read.clear();
    int result;
    EXPECT_EQ(read_all(file, chunk, true, &result), expected) << chunk;
    EXPECT_EQ(result, fat_ok);
    for (const uint64_t sector : source.sectors_read)
      EXPECT_GE(sector, fs.data_start) << "read a system sector with chunks of " << chunk;
  }
}

// Copied runs and read pieces join up wherever a copy stops short: the file's clusters are
// followed the same way, a live one's chain and a deleted one's next clusters.
TEST(FatFile, LiveFilesFollowTheirChainAndDeletedOnesTheNextClusters) {
  fat_test_image image;
  for (uint32_t c = 2; c < 12; ++c) {
    const QByteArray p = pattern(1, char('A' + c));
    std::copy(p.begin(), p.end(), image.cluster(c));
  }
  image.set_fat(5, 9), image.set_fat(9, 3), image.set_fat(3, 0xFFF);

  const auto clusters = [&](std::initializer_list<uint32_t> list, uint32_t size) {
    QByteArray data;
    for (uint32_t c : list) data.append(reinterpret_cast<const char*>(image.cluster(c)), 512);
    return data.left(size);
  };
  const struct {
    bool deleted;
    uint32_t size;
    QByteArray expected;
    int result;
  } cases[] = {
      {false, 1300, clusters({5, 9, 3}, 1300), fat_ok},
      {true, 1300, clusters({5, 6, 7}, 1300), fat_ok},
      {false, 2000, clusters({5, 9, 3}, 2000), fat_broken},  // the chain ends before the size
      {true, 3 * 512, clusters({5, 6, 7}, 3 * 512), fat_ok},
  };
  // 0: every byte read; 1000: copies that stop inside a sector of the next cluster.
  for (const size_t most : {size_t{0}, size_t{512}, size_t{1000}, size_t{1} << 20}) {
    copying_source_c source(image.source, most);
    fat_fs_c fs;
    fs.attach(source, {});
    ASSERT_EQ(fs.mount_if_needed(), 0);
    for (const auto& c : cases) {
      fat_file_c file;
      file.open(fs, 5, c.size);
      int result;
      EXPECT_EQ(copy_all(file, c.deleted, &result), c.expected) << c.deleted << " " << c.size << " " << most;
      EXPECT_EQ(result, c.result) << most;
      if (most == 0) {
        file.open(fs, 5, c.size);
        EXPECT_EQ(read_all(file, 700, c.deleted, &result), c.expected) << c.deleted << " " << c.size;
        EXPECT_EQ(result, c.result);
      }
    }
  }
}

// Clusters that lie next to each other are read in one request: a live file by the runs of its
// chain, a deleted one in one piece.
TEST(FatFile, ContiguousClustersComeInOneRead) {
  fat_test_image image;
  for (uint32_t c = 2; c < 14; ++c) {
    const QByteArray p = pattern(1, char('a' + c));
    std::copy(p.begin(), p.end(), image.cluster(c));
  }
  image.set_fat(4, 5), image.set_fat(5, 6), image.set_fat(6, 10), image.set_fat(10, 11),
      image.set_fat(11, 0xFFF);
  fat_fs_c fs;
  ASSERT_EQ(image.mount(fs), 0);
  const struct {
    bool deleted;
    std::initializer_list<uint32_t> clusters;
    unsigned most_reads;  // of sectors, the FAT's included
  } cases[] = {{false, {4, 5, 6, 10, 11}, 3}, {true, {4, 5, 6, 7, 8}, 1}};
  for (const auto& c : cases) {
    QByteArray expected;
    for (uint32_t cluster : c.clusters)
      expected.append(reinterpret_cast<const char*>(image.cluster(cluster)), 512);
    fat_file_c file;
    file.open(fs, 4, 5 * 512);
    const unsigned before = image.source.reads;
    int result;
    EXPECT_EQ(read_all(file, 8192, c.deleted, &result), expected) << c.deleted;
    EXPECT_EQ(result, fat_ok);
    EXPECT_LE(image.source.reads - before, c.most_reads) << c.deleted;
  }
}

TEST(FatFile, ReadingStopsAtTheEndOfTheVolume) {
  fat_test_image image;
  fat_fs_c fs;
  ASSERT_EQ(image.mount(fs), 0);
  const uint32_t last = fs.cluster_limit - 1;
  image.cluster(last)[0] = 'Z';
  fat_file_c file;
  file.open(fs, last, 5000);
  int result;
  const QByteArray data = read_all(file, 4096, true, &result);
  EXPECT_EQ(result, fat_broken);
  EXPECT_EQ(data.size(), 512);
  EXPECT_EQ(data[0], 'Z');
  // An error is kept: the file reads no further.
  uint32_t done = 1;
  char byte;
  EXPECT_EQ(file.read(&byte, 1, &done, true), fat_broken);
  EXPECT_EQ(done, 0u);
}

TEST(FatFile, RefusesObjectsThatAreNotOpenOrStale) {
  fat_test_image image;
  fat_fs_c fs;
  ASSERT_EQ(image.mount(fs), 0);
  char buffer[16];
  uint32_t done = 0;
  fat_file_c never_opened;
  EXPECT_EQ(never_opened.read(buffer, 16, &done, true), fat_stale);
  for (const uint32_t start : {0u, 1u}) {
    fat_file_c file;
    file.open(fs, start, 100);
    EXPECT_EQ(file.read(buffer, 16, &done, true), fat_broken) << start;
  }
  fat_file_c file;
  file.open(fs, 2, 100);
  ASSERT_EQ(image.mount(fs), 0);  // a new scan mounts again
  EXPECT_EQ(file.read(buffer, 16, &done, true), fat_stale);
  fat_file_c empty;
  empty.open(fs, 2, 0);
  EXPECT_EQ(empty.read(buffer, 16, &done, true), fat_ok);
  EXPECT_EQ(done, 0u);
}
