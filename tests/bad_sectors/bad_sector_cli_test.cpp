// Every engine behind tovadrin-cli over images whose sectors fail (the command line built with
// device faults, tests/faults):
// the scan ends, lists what lies outside the bad sectors and tells their ranges; a file read over
// them is written and marked damaged; the image command copies around them.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <set>

#include "bad_sector_image.h"
#include "fat_fixture.h"
#include "ntfs_fixture.h"
#include "test_files.h"

namespace {

struct run_s {
  int code = -1;
  QList<QJsonObject> rows;  // stdout, one JSON object a line
  QString err;
  // The last row when it reports unreadable sectors: "start+length" in 512-byte sectors each.
  QStringList unreadable() const {
    QStringList out;
    if (rows.isEmpty() || !rows.last().contains("unreadable_ranges")) return out;
    for (const QJsonValue& r : rows.last()["unreadable_ranges"].toArray())
      out << QString("%1+%2").arg(r["start"].toInteger() / 512).arg(r["length"].toInteger() / 512);
    return out;
  }
  std::set<QString> paths() const {
    std::set<QString> out;
    for (const QJsonObject& row : rows) out.insert(row["path"].toString());
    return out;
  }
  QJsonObject row(const QString& path) const {
    for (const QJsonObject& row : rows)
      if (row["path"].toString() == path) return row;
    return {};
  }
};

run_s cli(const QStringList& arguments) {
  QProcess p;
  p.start(TOVADRIN_BINARY_DIR "/bin/tovadrin-cli-faults", QStringList{"--json"} + arguments);
  run_s r;
  if (!p.waitForFinished(300000)) return r;
  r.code = p.exitCode();
  for (const QByteArray& line : p.readAllStandardOutput().split('\n'))
    if (!line.isEmpty()) r.rows << QJsonDocument::fromJson(line).object();
  r.err = QString::fromUtf8(p.readAllStandardError());
  return r;
}

// The first 512-byte sector of `image` at a multiple of `align` bytes that starts with `bytes`.
uint64_t sector_of(const QByteArray& image, const QByteArray& bytes, qsizetype align = 512) {
  for (qsizetype at = image.indexOf(bytes); at >= 0; at = image.indexOf(bytes, at + 1))
    if (at % align == 0) return static_cast<uint64_t>(at / 512);
  ADD_FAILURE() << "not in the image";
  return 0;
}

}  // namespace

TEST(BadSectorCli, FatScanGoesOnAndAFileOverABadSectorIsWrittenMarked) {
  REQUIRE_FIXTURE(fat_fixture().run);
  const QString image = fat_fixture_dir() + "/fat32.img";
  const QByteArray bytes = read_file(image), report = read_file(fat_fixture_dir() + "/files/docs/report.txt");
  const uint64_t data = sector_of(bytes, report.left(512)) + 4;    // inside /docs/report.txt
  const uint64_t directory = sector_of(bytes, "KEEP    DAT", 32);  // an entry of /docs/nested/deeper
  const QString deeper_file = "/docs/nested/deeper/#one.dat";
  {
    bad_sectors_c bad(image, {{data, 1}});
    const run_s scan = cli({"scan", image});
    EXPECT_EQ(scan.code, 0) << scan.err.toStdString();
    EXPECT_EQ(scan.paths().count("/docs/#eport.txt"), 1u);
    EXPECT_EQ(scan.paths().count(deeper_file), 1u);
    QTemporaryDir out;
    const run_s written = cli({"recover", image, "--out", out.path(), "--all"});
    EXPECT_EQ(written.code, 0) << written.err.toStdString();
    EXPECT_EQ(written.row("/docs/#eport.txt")["damaged"].toInteger(), 512);
    EXPECT_TRUE(written.row("/docs/#eport.txt")["written"].toBool());
    EXPECT_FALSE(written.row(deeper_file).contains("damaged"));
    QByteArray want = report;
    want.replace(4 * 512, 512, QByteArray(512, '\0'));
    EXPECT_EQ(read_file(out.filePath("docs/#eport.txt")), want);
    EXPECT_TRUE(written.err.contains("damaged: 512 bytes")) << written.err.toStdString();
  }
  {
    bad_sectors_c bad(image, {{directory, 1}});
    const run_s scan = cli({"scan", image});
    EXPECT_EQ(scan.code, 0) << scan.err.toStdString();
    EXPECT_EQ(scan.paths().count("/docs/#eport.txt"), 1u) << "outside the bad directory";
    EXPECT_EQ(scan.paths().count(deeper_file), 0u) << "its entry lies in the bad sector";
    EXPECT_EQ(scan.unreadable(), QStringList{QString("%1+1").arg(directory)});
  }
  {
    bad_sectors_c bad(image, {{0, 1}});
    const run_s scan = cli({"scan", image});
    EXPECT_EQ(scan.code, 0) << "read through its backup boot sector: " << scan.err.toStdString();
    EXPECT_EQ(scan.paths().count("/docs/#eport.txt"), 1u);
    EXPECT_EQ(scan.unreadable(), QStringList{"0+1"}) << "the unreadable sector is told";
  }
}

TEST(BadSectorCli, NtfsScanGoesOnPastABadRecordAndMarksAFileOverABadSector) {
  ntfs_fixture_s fixture;
  std::string why;
  if (!load_ntfs_fixture(fixture, why)) GTEST_SKIP() << why;
  const QString image = QString::fromStdString(fixture.image);
  const QByteArray bytes = read_file(image);
  const QByteArray inner =
      read_file(QString::fromStdString(fixture.dir) + "/expected/docs/deep/nested/inner.bin");
  const uint64_t data = sector_of(bytes, inner.left(4096), 4096) + 2;
  // The record of gone/sub/b.dat itself (not the directory whose index names it).
  uint64_t record = 0;
  const QByteArray name = QByteArray::fromRawData(reinterpret_cast<const char*>(u"b.dat"), 10);
  for (qsizetype at = bytes.indexOf(name); at >= 0 && !record; at = bytes.indexOf(name, at + 1)) {
    const qsizetype start = at / 1024 * 1024;
    if (bytes.mid(start, 4) == "FILE" && !(bytes[start + 22] & 0x02))
      record = static_cast<uint64_t>(start / 512);
  }
  ASSERT_NE(record, 0u);
  {
    bad_sectors_c bad(image, {{record, 2}, {data, 3}});
    const run_s scan = cli({"scan", image});
    EXPECT_EQ(scan.code, 0) << scan.err.toStdString();
    EXPECT_EQ(scan.paths().count("/docs/small.txt"), 1u);
    EXPECT_EQ(scan.paths().count("/docs/deep/nested/inner.bin"), 1u);
    for (const QJsonObject& row : scan.rows) EXPECT_NE(row["name"].toString(), "b.dat");
    EXPECT_EQ(scan.unreadable(), QStringList{QString("%1+2").arg(record)});
    QTemporaryDir out;
    const run_s written = cli({"recover", image, "--out", out.path(), "--all"});
    EXPECT_EQ(written.row("/docs/deep/nested/inner.bin")["damaged"].toInteger(), 3 * 512);
    EXPECT_EQ(written.row("/docs/deep/nested/inner.bin")["bytes"].toInteger(), inner.size());
    EXPECT_FALSE(written.row("/docs/small.txt").contains("damaged"));
  }
  {
    bad_sectors_c bad(image, {{0, 1}});
    const run_s scan = cli({"scan", image});
    EXPECT_EQ(scan.code, 0) << "read through its backup boot sector: " << scan.err.toStdString();
    EXPECT_EQ(scan.unreadable(), QStringList{"0+1"});
  }
}

TEST(BadSectorCli, DeepScanReadsPastBadSectorsAndMarksTheFileThatHoldsThem) {
  QTemporaryDir dir;
  const QByteArray png = QByteArray::fromStdString(test_files::png(8, 3000));
  const QByteArray zip = QByteArray::fromStdString(test_files::stored_zip(std::string(20000, 'z')));
  QByteArray bytes(1 << 20, '\0');
  bytes.replace(64 << 10, png.size(), png);
  bytes.replace(512 << 10, zip.size(), zip);
  const QString image = dir.filePath("disk.img");
  ASSERT_TRUE(write_file(image, bytes));
  const uint64_t bad_sector = (512 << 10) / 512 + 8;  // inside the zip's stored data
  bad_sectors_c bad(image, {{bad_sector, 2}, {1000, 1}});
  const run_s scan = cli({"scan", image, "--deep"});
  EXPECT_EQ(scan.code, 0) << scan.err.toStdString();
  EXPECT_EQ(scan.unreadable(), (QStringList{"1000+1", QString("%1+2").arg(bad_sector)}));
  QTemporaryDir out;
  const run_s written = cli({"recover", image, "--deep", "--out", out.path(), "--all"});
  EXPECT_EQ(written.code, 0) << written.err.toStdString();
  QStringList damaged;
  for (const QJsonObject& row : written.rows)
    if (row.contains("damaged"))
      damaged
          << QString("%1:%2").arg(row["target"].toString().section('.', -1)).arg(row["damaged"].toInteger());
  EXPECT_EQ(damaged, QStringList{"zip:1024"});
}

TEST(BadSectorCli, PartitionSearchFindsThePartitionsAroundABadBootSector) {
  QTemporaryDir dir;
  const QString image = dir.filePath("lost.img");
  REQUIRE_FIXTURE(
      run_fixture("bash", {TOVADRIN_SOURCE_DIR "/tests/fixtures/make_lost_partitions.sh", image}));
  bad_sectors_c bad(image, {{83968, 1}});  // the NTFS partition's boot sector
  const run_s search = cli({"partitions", image});
  EXPECT_EQ(search.code, 0) << search.err.toStdString();
  std::set<qint64> starts;
  for (const QJsonObject& row : search.rows)
    if (row["file_system"] == "FAT32") starts.insert(row["start_sector"].toInteger());
  EXPECT_EQ(starts, (std::set<qint64>{2048, 116736, 198656}));
  EXPECT_EQ(search.unreadable(), QStringList{"83968+1"});
}

TEST(BadSectorCli, TheImageCommandCopiesAroundBadSectorsAndTheCopyOpensAsADrive) {
  REQUIRE_FIXTURE(fat_fixture().run);
  QTemporaryDir dir;
  const QString source = dir.filePath("source.img"), copy = dir.filePath("copy.img"),
                map = dir.filePath("copy.map");
  ASSERT_TRUE(QFile::copy(fat_fixture_dir() + "/fat32.img", source));
  const QByteArray bytes = read_file(source);
  const uint64_t data =
      sector_of(bytes, read_file(fat_fixture_dir() + "/files/docs/report.txt").left(512)) + 4;
  bad_sectors_c bad(source, {{data, 2}, {70000, 9}});
  const run_s run = cli({"image", source, copy, "--map", map});
  ASSERT_EQ(run.code, 0) << run.err.toStdString();
  EXPECT_EQ(run.unreadable(), (QStringList{QString("%1+2").arg(data), "70000+9"}));
  QByteArray want = bytes;
  want.replace(static_cast<qsizetype>(data * 512), 1024, QByteArray(1024, '\0'));
  want.replace(70000 * 512, 9 * 512, QByteArray(9 * 512, '\0'));
  EXPECT_TRUE(read_file(copy) == want);
  EXPECT_TRUE(read_file(map).contains(QByteArray("0x") +
                                      QByteArray::number(70000 * 512, 16).toUpper().rightJustified(8, '0') +
                                      "  0x00001200  -"));
  const run_s again = cli({"image", source, copy, "--map", map});  // only the bad sectors are left to try
  EXPECT_EQ(again.code, 0) << again.err.toStdString();
  EXPECT_EQ(again.unreadable(), run.unreadable());
  unsetenv(test_faults::bad_sectors_variable);
  const run_s scan = cli({"scan", copy});
  EXPECT_EQ(scan.code, 0) << scan.err.toStdString();
  EXPECT_EQ(scan.paths().count("/docs/#eport.txt"), 1u);
  EXPECT_EQ(cli({"image", source, source, "--map", map}).code, 1) << "never onto the source";
}
