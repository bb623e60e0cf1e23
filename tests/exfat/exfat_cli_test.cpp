// tovadrin-cli over exFAT images: scan, recover, and the partition search and MBR rewrite on a
// disk whose table is wiped.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <map>

#include "exfat_fixture.h"

namespace {

struct run_s {
  int code = -1;
  QString out;
};

run_s cli(const QString& arguments) {
  run_s r;
  r.code = run_shell(
      QString("TZ=UTC '%1/bin/tovadrin-cli' %2 2>/dev/null").arg(TOVADRIN_BINARY_DIR, arguments), &r.out);
  return r;
}

QString quoted(const QString& path) { return "'" + path + "'"; }

std::map<QString, QByteArray> tree(const QString& root) {
  std::map<QString, QByteArray> files;
  QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    QFile f(it.next());
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    files[f.fileName().mid(root.size())] = f.readAll();
  }
  return files;
}

}  // namespace

TEST(ExfatCli, ScanTellsHowEachFileIsRead) {
  REQUIRE_EXFAT_FIXTURE();
  const run_s json = cli("--json scan " + quoted(exfat_fixture().image()));
  ASSERT_EQ(json.code, 0) << json.out.toStdString();
  std::map<QString, QJsonObject> rows;
  for (const QString& line : json.out.split('\n', Qt::SkipEmptyParts)) {
    const QJsonObject row = QJsonDocument::fromJson(line.toUtf8()).object();
    rows[row["path"].toString()] = row;
  }
  EXPECT_EQ(rows["/DCIM/IMG_0001.JPG"]["layout"].toString(), "fat-chain");
  EXPECT_EQ(rows["/DCIM/nochain.bin"]["layout"].toString(), "assumed-contiguous");
  EXPECT_EQ(rows["/DCIM/partly.bin"]["condition"].toString(), "partly");
  EXPECT_FALSE(rows["/DCIM"].contains("layout"));

  const run_s table = cli("scan " + quoted(exfat_fixture().image()));
  ASSERT_EQ(table.code, 0);
  EXPECT_TRUE(table.out.startsWith("ID")) << table.out.toStdString();
  EXPECT_TRUE(table.out.contains("LAYOUT"));
  EXPECT_TRUE(table.out.contains(QRegularExpression("fat-chain +/DCIM/chain.bin")));
}

// Every file the fixture can give back whole comes out byte for byte, under its folders.
TEST(ExfatCli, RecoverWritesTheTree) {
  REQUIRE_EXFAT_FIXTURE();
  QTemporaryDir out;
  const run_s r = cli("recover " + quoted(exfat_fixture().image()) + " --out " + quoted(out.path()) +
                      " --all --condition good");
  ASSERT_EQ(r.code, 0) << r.out.toStdString();
  const auto written = tree(out.path());
  size_t compared = 0;
  for (const QJsonValue& v : exfat_fixture().expected()["files"].toArray()) {
    const QJsonObject e = v.toObject();
    if (e["condition"].toString() != "good") continue;
    QFile f(exfat_fixture().dir + "/files/" + e["file"].toString());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QString path = e["path"].toString();
    // A name longer than the destination allows (255 bytes) is shortened, its extension kept.
    for (const auto& [target, bytes] : written)
      if (!written.count(path) && target.endsWith(".jpg") && path.startsWith(target.chopped(4)))
        path = target;
    ASSERT_TRUE(written.count(path)) << path.toStdString();
    EXPECT_EQ(written.at(path), f.readAll()) << path.toStdString();
    ++compared;
  }
  EXPECT_EQ(written.size(), compared);
}

// Lengths and extents past the cluster heap: the command line writes no more than the heap holds,
// names each file it cut or left out with the reason, and does not end as a whole recovery.
TEST(ExfatCli, RecoverSaysWhichFilesTheHeapCannotHold) {
  REQUIRE_EXFAT_FIXTURE();
  QTemporaryDir out;
  run_s r;
  r.code = run_shell(
      QString("'%1/bin/tovadrin-cli' recover %2 --all --out %3")
          .arg(TOVADRIN_BINARY_DIR, quoted(exfat_fixture().dir + "/hostile.img"), quoted(out.path())),
      &r.out);
  EXPECT_EQ(r.code, 1) << r.out.toStdString();
  for (const char* line :
       {"/len2p63.bin \\(id \\d+\\) not written: .*cluster heap",
        "/noclusters.bin \\(id \\d+\\) not written: .*cluster heap",
        "/past_heap.txt \\(id \\d+\\) damaged: .*cluster heap",
        "/huge_chain.bin \\(id \\d+\\) damaged: .*cluster heap", "2 of \\d+ files not written"})
    EXPECT_TRUE(r.out.contains(QRegularExpression(line))) << line << "\n" << r.out.toStdString();
  qint64 bytes = 0;
  for (const auto& [path, data] : tree(out.path())) bytes += data.size();
  EXPECT_LT(bytes, 1 << 20) << "more than the 1 MiB volume";
}

// The table wiped: both volumes are found at their exact place, the second from its backup boot
// region, and the rewritten table gives them type 0x07.
TEST(ExfatCli, PartitionSearchFindsExfatVolumesAndTheRewriteTypesThem) {
  REQUIRE_EXFAT_FIXTURE();
  const QString disk = exfat_fixture().dir + "/disk.img";
  const run_s found = cli("--json partitions " + quoted(disk));
  ASSERT_EQ(found.code, 0) << found.out.toStdString();
  QList<QJsonObject> finds;
  for (const QString& line : found.out.split('\n', Qt::SkipEmptyParts))
    finds << QJsonDocument::fromJson(line.toUtf8()).object();
  ASSERT_EQ(finds.size(), 2) << found.out.toStdString();
  const struct { qint64 start, end; } expected[] = {{2048, 2048 + 16384 - 1}, {20480, 20480 + 20480 - 1}};
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(finds[i]["file_system"].toString(), "exFAT");
    EXPECT_EQ(finds[i]["partition_type"].toInt(), 7);
    EXPECT_EQ(finds[i]["start_sector"].toInteger(), expected[i].start);
    EXPECT_EQ(finds[i]["end_sector"].toInteger(), expected[i].end);
  }

  QTemporaryDir dir;
  const QString copy = dir.filePath("disk.img");
  ASSERT_TRUE(QFile::copy(disk, copy));
  const run_s repaired =
      cli("repair-mbr " + quoted(copy) + " --yes --backup " + quoted(dir.filePath("mbr.bak")));
  ASSERT_EQ(repaired.code, 0) << repaired.out.toStdString();
  QFile f(copy);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray sector = f.read(512);
  for (int i = 0; i < 2; ++i) {
    const auto* entry = reinterpret_cast<const uint8_t*>(sector.constData()) + 446 + 16 * i;
    EXPECT_EQ(entry[4], 0x07);
    EXPECT_EQ(qint64(entry[8] | entry[9] << 8 | entry[10] << 16 | uint32_t(entry[11]) << 24),
              expected[i].start);
  }
  // The first volume is scanned again through the repaired table.
  const run_s scan = cli("scan " + quoted(copy + "#1"));
  EXPECT_EQ(scan.code, 0) << scan.out.toStdString();
}
