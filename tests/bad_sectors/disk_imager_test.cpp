// The imager over an image whose sectors fail: what it copies, the map it writes, and a second
// run that continues the first.
#include "imaging/disk_imager.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "bad_sector_image.h"

namespace {

class DiskImager : public ::testing::Test {
 protected:
  void SetUp() override {
    source = dir.filePath("source.img");
    bytes = patterned_sectors(4096);  // 2 MiB
    ASSERT_TRUE(write_file(source, bytes));
  }
  QString path(const char* name) const { return dir.filePath(name); }
  // Runs one imaging into out.img / out.map; `stop_after` reads end it early (0: never).
  bool run(QString* error, int stop_after = 0) {
    disk_imager_c imager;
    if (!imager.open(source, path("out.img"), path("out.map"), error)) return false;
    int reads = 0;
    const bool ok = imager.run(
        [&](const imaging_progress_s&) {
          if (++reads == stop_after) imager.stop();
        },
        error);
    map = imager.map();
    return ok;
  }
  // The source with the given sectors as zeros.
  QByteArray with_zeros(const std::vector<std::pair<uint64_t, uint64_t>>& ranges) const {
    QByteArray want = bytes;
    for (const auto& [first, count] : ranges)
      want.replace(static_cast<qsizetype>(first * 512), static_cast<qsizetype>(count * 512),
                   QByteArray(static_cast<qsizetype>(count * 512), '\0'));
    return want;
  }
  QString bad_blocks() const {
    QString out;
    for (const auto& b : map.blocks())
      if (b.state != rescue_map_c::finished)
        out += QString("%1+%2%3 ").arg(b.pos / 512).arg(b.size / 512).arg(QChar(char(b.state)));
    return out.trimmed();
  }

  QTemporaryDir dir;
  QString source;
  QByteArray bytes;
  rescue_map_c map;
};

}  // namespace

TEST_F(DiskImager, CopiesAroundBadSectorsAndTheMapListsExactlyThem) {
  const std::vector<std::pair<uint64_t, uint64_t>> bad_ranges = {{0, 1}, {100, 4}, {1500, 300}, {4095, 1}};
  bad_sectors_c bad(source, bad_ranges);
  QString error;
  ASSERT_TRUE(run(&error)) << error.toStdString();
  EXPECT_EQ(read_file(path("out.img")), with_zeros(bad_ranges));
  EXPECT_EQ(bad_blocks(), "0+1- 100+4- 1500+300- 4095+1-");
  // The file on disk says the same, in a form another run can take up.
  rescue_map_c saved;
  ASSERT_TRUE(saved.parse(read_file(path("out.map")), bytes.size(), &error)) << error.toStdString();
  EXPECT_EQ(saved.bytes_in(rescue_map_c::bad_sector), 306u * 512);
  EXPECT_TRUE(read_file(path("out.map")).contains("\n0x00000000  0x00000200  -\n"));
}

TEST_F(DiskImager, ASecondRunContinuesFromTheMapWithoutReadingWhatWasCopied) {
  QString error;
  {
    bad_sectors_c bad(source, {{700, 2}});
    ASSERT_TRUE(run(&error, 4)) << error.toStdString();
  }
  ASSERT_GT(map.bytes_in(rescue_map_c::non_tried), 0u) << "the first run was to stop part-way";
  ASSERT_EQ(map.bytes_in(rescue_map_c::finished), 4u * 64 * 1024);
  // What the first run copied fails to read now: a second run that read it again would mark it bad.
  bad_sectors_c bad(source, {{0, 8}, {300, 8}, {700, 2}});
  ASSERT_TRUE(run(&error)) << error.toStdString();
  EXPECT_EQ(read_file(path("out.img")), with_zeros({{700, 2}}));
  EXPECT_EQ(bad_blocks(), "700+2-");
}

// A map and image left from one disk are not continued from another of the same size, whether the
// map records its disk or is an older one without the record; the same disk continues either way.
TEST_F(DiskImager, AMapOrImageOfAnotherDiskIsRefused) {
  const QString other = path("other.img");
  QByteArray other_bytes = bytes;
  other_bytes.replace(3 * 512, 512, QByteArray(512, 'B'));  // the same but one sector
  ASSERT_TRUE(write_file(other, other_bytes));
  const auto strip_record = [](const QByteArray& text) {
    QByteArray out;
    for (const QByteArray& line : text.split('\n'))
      if (!line.startsWith("# Source:")) out += line + "\n";
    return out;
  };
  const struct {
    const char* name;
    bool record;        // the map keeps its record of the disk
    QString continued;  // the disk the second run reads
    const char* why;    // empty: continued
  } cases[] = {
      {"another disk", true, other, "was made from another disk"},
      {"another disk, older map", false, other, "does not hold what"},
      {"the same disk", true, source, ""},
      {"the same disk, older map", false, source, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QFile::remove(path("out.img"));
    QFile::remove(path("out.map"));
    QString error;
    ASSERT_TRUE(run(&error, 4)) << error.toStdString();  // stopped part-way
    ASSERT_TRUE(read_file(path("out.map")).contains("# Source: size=2097152 first_mib_sha256="));
    if (!c.record) {
      ASSERT_TRUE(write_file(path("out.map"), strip_record(read_file(path("out.map")))));
    }
    const QByteArray image_before = read_file(path("out.img")), map_before = read_file(path("out.map"));
    disk_imager_c imager;
    const bool opened = imager.open(c.continued, path("out.img"), path("out.map"), &error);
    if (*c.why) {
      EXPECT_FALSE(opened);
      EXPECT_TRUE(error.contains(c.why)) << error.toStdString();
      EXPECT_TRUE(error.contains(c.continued)) << error.toStdString();
      EXPECT_EQ(read_file(path("out.img")), image_before);
      EXPECT_EQ(read_file(path("out.map")), map_before);
      continue;
    }
    ASSERT_TRUE(opened) << error.toStdString();
    ASSERT_TRUE(imager.run({}, &error)) << error.toStdString();
    EXPECT_EQ(read_file(path("out.img")), bytes);
    EXPECT_TRUE(read_file(path("out.map")).contains("# Source: size=2097152")) << "the record is (re)written";
  }
}

TEST_F(DiskImager, RefusesToWriteOntoTheSourceOrOverAnImageItDidNotMake) {
  disk_imager_c imager;
  QString error;
  EXPECT_FALSE(imager.open(source, source, path("out.map"), &error));
  EXPECT_TRUE(error.contains("which is being read")) << error.toStdString();
  EXPECT_EQ(read_file(source), bytes);

  ASSERT_TRUE(write_file(path("old.img"), "precious"));
  disk_imager_c second;
  EXPECT_FALSE(second.open(source, path("old.img"), path("old.map"), &error));
  EXPECT_TRUE(error.contains("no map")) << error.toStdString();
  EXPECT_EQ(read_file(path("old.img")), "precious");

  ASSERT_TRUE(write_file(path("other.map"), "0x0 + 1\n0x0 0x200 +\n"));
  disk_imager_c third;
  EXPECT_FALSE(third.open(source, path("new.img"), path("other.map"), &error));
  EXPECT_TRUE(error.contains("not a map of")) << error.toStdString();
}
