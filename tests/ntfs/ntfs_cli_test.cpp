// tovadrin-cli scan and recover on the NTFS fixture image, as a script would call them.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include "ntfs_fixture.h"

namespace {

QString cli(const QStringList& arguments, int* code,
            const QString& program = TOVADRIN_BINARY_DIR "/bin/tovadrin-cli", QString* errors = nullptr) {
  QProcess p;
  if (!errors) p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  p.start(program, arguments);
  *code = p.waitForFinished(300000) ? p.exitCode() : -1;
  if (errors) *errors = QString::fromUtf8(p.readAllStandardError());
  return QString::fromUtf8(p.readAllStandardOutput());
}

// A scan that did not run to its end fails the command with its reason, and still lists what
// was found before it broke off. The program is copied into a folder of its own, beside which
// the helper is missing or is a stand-in that misbehaves.
TEST(NtfsCli, AScanThatDidNotRunToItsEndFailsWithItsReason) {
  ntfs_fixture_s fixture;
  std::string reason;
  if (!load_ntfs_fixture(fixture, reason)) GTEST_SKIP() << reason;
  const struct {
    const char* helper;  // the stand-in's mode; null: no helper at all
    const char* says;
    int rows;
  } cases[] = {
      {nullptr, "cannot be started", 0},
      {"crash-listing", "failed part-way", 3},
      {"malformed", "failed part-way", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.helper ? c.helper : "no helper");
    QTemporaryDir bin;
    const QString program = bin.filePath("tovadrin-cli");
    ASSERT_TRUE(QFile::copy(TOVADRIN_BINARY_DIR "/bin/tovadrin-cli", program));
    if (c.helper) {
      ASSERT_TRUE(
          QFile::copy(TOVADRIN_BINARY_DIR "/bin/fake_ntfs_helper", bin.filePath("tovadrin-ntfs-helper")));
      qputenv("FAKE_NTFS_HELPER", c.helper);
    }
    int code = 0;
    QString errors;
    const QString out =
        cli({"--json", "scan", QString::fromStdString(fixture.image)}, &code, program, &errors);
    qunsetenv("FAKE_NTFS_HELPER");
    EXPECT_EQ(code, 1);
    EXPECT_TRUE(errors.contains(c.says)) << errors.toStdString();
    EXPECT_EQ(out.count('\n'), c.rows) << out.toStdString();
  }
}

TEST(NtfsCli, ScanListsDeletedEntriesAndRecoverWritesThemUnderTheirPaths) {
  ntfs_fixture_s fixture;
  std::string reason;
  if (!load_ntfs_fixture(fixture, reason)) GTEST_SKIP() << reason;
  const QString image = QString::fromStdString(fixture.image);

  int code = 0;
  QHash<QString, QJsonObject> rows;
  for (const QString& line : cli({"--json", "scan", image}, &code).split('\n', Qt::SkipEmptyParts)) {
    const QJsonObject row = QJsonDocument::fromJson(line.toUtf8()).object();
    EXPECT_GT(row["id"].toInteger(), 11) << "the volume's own metadata records are not listed";
    rows.insert(row["path"].toString(), row);
  }
  ASSERT_EQ(code, 0);

  QTemporaryDir out;
  ASSERT_EQ((cli({"recover", image, "--all", "--out", out.path()}, &code), code), 0);
  for (const ntfs_fixture_entry_s& e : fixture.entries) {
    SCOPED_TRACE(e.path);
    const QString path = '/' + QString::fromStdString(e.path);
    if (!e.deleted) {
      EXPECT_FALSE(rows.contains(path));
      continue;
    }
    ASSERT_TRUE(rows.contains(path));
    const QJsonObject row = rows[path];
    EXPECT_TRUE(row["deleted"].toBool());
    EXPECT_EQ(row["directory"].toBool(), e.directory);
    EXPECT_EQ(row["modified"].toInteger(), e.modified);
    EXPECT_EQ(row["created"].toInteger(), e.created);
    if (e.directory) continue;
    EXPECT_EQ(row["size"].toInteger(), static_cast<qint64>(e.size));
    EXPECT_EQ(read_file(out.path().toStdString() + path.toStdString()),
              read_file(fixture.dir + "/expected" + path.toStdString()));
  }
}

// An image cut part-way: the scan says so and fails, still listing the rows, and no file whose
// data lay past the cut is rated good; every file rated good comes back whole. Cut to a fifth the
// table still opens; cut to a tenth it does not, and the record pass lists what it finds.
TEST(NtfsCli, AVolumeCutShortIsReportedAndItsLostFilesAreNotGood) {
  ntfs_fixture_s fixture;
  std::string reason;
  if (!load_ntfs_fixture(fixture, reason)) GTEST_SKIP() << reason;
  for (const int part : {5, 10}) {
    SCOPED_TRACE(part);
    QTemporaryDir dir;
    const QString cut = dir.filePath("cut.img");
    ASSERT_TRUE(QFile::copy(QString::fromStdString(fixture.image), cut));
    QFile file(cut);
    ASSERT_TRUE(file.resize(file.size() / part));
    int code = 0;
    QString errors;
    const QString out = cli({"--json", "scan", cut}, &code, TOVADRIN_BINARY_DIR "/bin/tovadrin-cli", &errors);
    EXPECT_EQ(code, 1);
    EXPECT_TRUE(errors.contains("boot sector says")) << errors.toStdString();
    EXPECT_FALSE(errors.contains("/dev/hd")) << "messages name the image: " << errors.toStdString();
    int good = 0, rows = 0;
    for (const QString& line : out.split('\n', Qt::SkipEmptyParts)) {
      const QJsonObject row = QJsonDocument::fromJson(line.toUtf8()).object();
      ++rows;
      if (row["size"].toInteger() > file.size()) {
        EXPECT_NE(row["condition"].toString(), "good") << line.toStdString();
      }
      if (row["condition"].toString() != "good" || row["directory"].toBool()) continue;
      ++good;
      const QString path = row["path"].toString();
      SCOPED_TRACE(path.toStdString());
      QTemporaryDir written;
      cli({"recover", cut, "--id", QString::number(row["id"].toInteger()), "--out", written.path(), "--json"},
          &code);
      QDirIterator files(written.path(), QDir::Files, QDirIterator::Subdirectories);
      ASSERT_TRUE(files.hasNext()) << "a good file is written";
      const std::string got = read_file(files.next().toStdString());
      EXPECT_EQ(qint64(got.size()), row["size"].toInteger());
      const std::string expected = fixture.dir + "/expected" + path.toStdString();
      if (path.startsWith('/') && QFileInfo(QString::fromStdString(expected)).isFile()) {
        EXPECT_EQ(got, read_file(expected));
      }
    }
    EXPECT_GT(rows, 0) << "the rows are still listed";
    EXPECT_LT(good, rows);
  }
}

}  // namespace
