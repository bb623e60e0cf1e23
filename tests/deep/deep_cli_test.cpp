// tovadrin-cli scan --deep, recover --deep --save-scan and resume, as a script would call them.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include "test_files.h"

namespace {

struct run_s {
  int code = -1;
  QString out, err;
};

run_s cli(const QStringList& arguments) {
  QProcess p;
  p.start(TOVADRIN_BINARY_DIR "/bin/tovadrin-cli", arguments);
  run_s r;
  if (!p.waitForFinished(120000)) return r;
  r.code = p.exitCode();
  r.out = QString::fromUtf8(p.readAllStandardOutput());
  r.err = QString::fromUtf8(p.readAllStandardError());
  return r;
}

QList<QJsonObject> json_lines(const QString& out) {
  QList<QJsonObject> rows;
  for (const QString& line : out.split('\n', Qt::SkipEmptyParts)) rows << QJsonDocument::fromJson(line.toUtf8()).object();
  return rows;
}

QByteArray read(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void write(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
}

class DeepCli : public ::testing::Test {
 protected:
  void SetUp() override {
    // A 1 MiB image: a PNG at 64 KiB and a ZIP at 512 KiB in noise-free zeros.
    png = QByteArray::fromStdString(test_files::png(8, 3000));
    zip = QByteArray::fromStdString(test_files::stored_zip(std::string(5000, 'z')));
    QByteArray bytes(1 << 20, '\0');
    bytes.replace(64 << 10, png.size(), png);
    bytes.replace(512 << 10, zip.size(), zip);
    image = dir.filePath("disk.img");
    write(image, bytes);
  }
  QString path(const char* name) const { return dir.filePath(name); }

  QTemporaryDir dir;
  QString image;
  QByteArray png, zip;
};

TEST_F(DeepCli, ScanRecoverSaveAndResumeGiveTheSameFiles) {
  const run_s scan = cli({"--json", "scan", image, "--deep"});
  ASSERT_EQ(scan.code, 0) << scan.err.toStdString();
  const QList<QJsonObject> rows = json_lines(scan.out);
  ASSERT_EQ(rows.size(), 2);
  EXPECT_EQ(rows[0]["path"].toString(), "/png/00000000.png");
  EXPECT_EQ(rows[0]["size"].toInteger(), png.size());
  EXPECT_EQ(rows[0]["offset"].toInteger(), 64 << 10);
  EXPECT_EQ(rows[1]["path"].toString(), "/zip/00000001.zip");
  EXPECT_EQ(rows[1]["offset"].toInteger(), 512 << 10);

  const run_s recover = cli({"recover", image, "--deep", "--all", "--out", path("out"), "--save-scan", path("s.sav")});
  ASSERT_EQ(recover.code, 0) << recover.err.toStdString();
  EXPECT_EQ(read(path("out/png/00000000.png")), png);
  EXPECT_EQ(read(path("out/zip/00000001.zip")), zip);
  EXPECT_EQ(QFile(path("s.sav")).size(), 256 + 2 * 32);

  const run_s listed = cli({"--json", "resume", path("s.sav")});
  ASSERT_EQ(listed.code, 0) << listed.err.toStdString();
  EXPECT_EQ(json_lines(listed.out), rows);

  // Written twice into the same folder: the second set never replaces the first.
  ASSERT_EQ(cli({"resume", path("s.sav"), "--out", path("out")}).code, 0);
  EXPECT_EQ(read(path("out/png/00000000 (2).png")), png);
  EXPECT_EQ(read(path("out/zip/00000001 (2).zip")), zip);
}

TEST_F(DeepCli, BrokenOrForeignScanFilesAreRefusedWithTheReason) {
  ASSERT_EQ(cli({"recover", image, "--deep", "--all", "--out", path("out"), "--save-scan", path("s.sav")}).code, 0);
  const QByteArray saved = read(path("s.sav"));

  struct case_s {
    const char* what;
    QByteArray bytes;
    const char* message;
  } cases[] = {
      {"one byte short", saved.left(saved.size() - 1), "not a scan file"},
      {"header only", saved.left(256), "not a scan file"},
      {"made on a volume that is gone", QByteArray("/dev/no-such-disk9").leftJustified(256, '\0') + saved.mid(256),
       "which is not here"},
  };
  for (const case_s& c : cases) {
    write(path("bad.sav"), c.bytes);
    const run_s r = cli({"resume", path("bad.sav")});
    EXPECT_EQ(r.code, 1) << c.what;
    EXPECT_TRUE(r.err.contains(c.message)) << c.what << ": " << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty()) << c.what;
  }
  EXPECT_EQ(cli({"resume", path("missing.sav")}).code, 1);
  // A scan file comes only from a deep scan, and is refused before the scan starts.
  EXPECT_EQ(cli({"recover", image, "--all", "--out", path("o2"), "--save-scan", path("t.sav")}).code, 2);
}

}  // namespace
