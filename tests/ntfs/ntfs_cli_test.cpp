// tovadrin-cli scan and recover on the NTFS fixture image, as a script would call them.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include "ntfs_fixture.h"

namespace {

QString cli(const QStringList& arguments, int* code) {
  QProcess p;
  p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  p.start(TOVADRIN_BINARY_DIR "/bin/tovadrin-cli", arguments);
  *code = p.waitForFinished(300000) ? p.exitCode() : -1;
  return QString::fromUtf8(p.readAllStandardOutput());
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

}  // namespace
