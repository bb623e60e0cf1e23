#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <cstdio>

#include "devices/volume_item.h"
#include "engines/fat/fat_recovery_c.h"
#include "engines/fat/fat_time.h"
#include "engines/trace.h"
#include "engines/write_outcome.h"
#include "fat_engine_run.h"
#include "fat_fixture.h"

namespace {

constexpr uint8_t directory = 0x10, deleted = 0x40;

struct expected_s {
  const char* path;    // in the table, '#' for the lost first character of a short name
  const char* source;  // the file as it was copied in, "" for a directory
  bool in_deleted_directory;
};

// What a scan of every fixture image must find: its directories and deleted files, no more.
const expected_s fixture_table[] = {
    {"docs", "", false},
    {"docs/nested", "", false},
    {"docs/nested/deeper", "", false},
    {"docs/nested/deeper/#one.dat", "docs/nested/deeper/gone.dat", false},
    {"docs/#eport.txt", "docs/report.txt", false},
    {"docs/A long name with spaces.bin", "docs/A long name with spaces.bin", false},
    {"数据目录", "", false},
    {"数据目录/说明.txt", "数据目录/说明.txt", false},
    {"#OCUMENT.DOC", "DOCUMENT.DOC", false},
    {"#lddir", "", false},
    {"#lddir/#.txt", "olddir/a.txt", true},
    {"#lddir/#.txt (2)", "olddir/b.txt", true},
    {"#lddir/#ub", "", true},
    {"#lddir/#ub/#.txt", "olddir/sub/c.txt", true},
};

class FatScanFixture : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    REQUIRE_FIXTURE(fat_fixture().run);
    use_utc();
    source = std::make_unique<image_source_c>(fat_fixture_dir() + "/" + GetParam());
    ASSERT_TRUE(source->ok());
    run_scan(engine, source.get());
    ASSERT_FALSE(engine.failure().failed()) << engine.failure().reason.toStdString();
  }
  std::unique_ptr<image_source_c> source;
  fat_recovery_c engine;
};

// Deleted files of one folder can decode to the same name; the larger ones get " (2)", " (3)".
std::map<QString, const fat_entry_s*> by_unique_path(fat_recovery_c& engine) {
  const auto all = entries_by_path(engine);
  std::map<QString, const fat_entry_s*> out;
  for (auto it = all.begin(); it != all.end();) {
    const auto end = all.upper_bound(it->first);
    std::vector<const fat_entry_s*> same;
    for (auto i = it; i != end; ++i) same.push_back(i->second);
    std::sort(same.begin(), same.end(), [](auto a, auto b) { return a->size < b->size; });
    for (size_t n = 0; n < same.size(); ++n)
      out[n ? QString("%1 (%2)").arg(it->first).arg(n + 1) : it->first] = same[n];
    it = end;
  }
  return out;
}

}  // namespace

TEST_P(FatScanFixture, FindsEveryDirectoryAndDeletedFileAndNoLiveFile) {
  const auto table = by_unique_path(engine);
  std::vector<QString> found, wanted;
  for (auto& [path, e] : table) found.push_back(path);
  for (const auto& x : fixture_table) wanted.push_back(QString::fromUtf8(x.path));
  std::sort(wanted.begin(), wanted.end());
  ASSERT_EQ(found, wanted);
  EXPECT_EQ(engine.get_found_count(), table.size());
  EXPECT_EQ(engine.entries.size(), qsizetype(table.size()) + 1);

  for (const auto& x : fixture_table) {
    const fat_entry_s& e = *table.at(QString::fromUtf8(x.path));
    const bool is_directory = x.source[0] == 0;
    // Only deleted files are listed; the deleted folders here have short names alone.
    const bool is_deleted = !is_directory || QString::fromUtf8(x.path).section('/', -1).startsWith('#');
    EXPECT_EQ(bool(e.attributes & directory), is_directory) << x.path;
    EXPECT_EQ(bool(e.attributes & deleted), is_deleted) << x.path;
    EXPECT_EQ(e.in_deleted_directory, x.in_deleted_directory) << x.path;
    if (is_directory) continue;
    const QFileInfo original(fat_fixture_dir() + "/files/" + QString::fromUtf8(x.source));
    EXPECT_EQ(e.size, original.size()) << x.path;
    EXPECT_EQ(e.modified, original.lastModified().toSecsSinceEpoch()) << x.path;
    EXPECT_NE(e.created, 0) << x.path;
  }
}

TEST_P(FatScanFixture, WritesEveryDeletedFileOutByteForByte) {
  const auto table = by_unique_path(engine);
  QTemporaryDir out;
  for (const auto& x : fixture_table) {
    if (x.source[0] == 0) continue;
    const fat_entry_s& e = *table.at(QString::fromUtf8(x.path));
    const QString target = out.filePath(QString::number(e.start_cluster));
    ASSERT_EQ(engine.recover_file(e.start_cluster, target), 0) << x.path;
    QFile written(target), original(fat_fixture_dir() + "/files/" + QString::fromUtf8(x.source));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly) && original.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.readAll() == original.readAll()) << x.path;
  }
}

TEST_P(FatScanFixture, DirectoriesKnowWhetherFilesLieBelow) {
  const auto table = by_unique_path(engine);
  EXPECT_EQ(engine.entries[0].has_files, 1);
  for (const char* path : {"docs", "docs/nested", "docs/nested/deeper", "数据目录", "#lddir", "#lddir/#ub"})
    EXPECT_EQ(table.at(QString::fromUtf8(path))->has_files, 1) << path;
  QList<QString> root_children;
  for (const fat_entry_s* child : engine.entries[0].children)
    root_children << QString::fromUtf16(child->name);
  std::sort(root_children.begin(), root_children.end());
  EXPECT_EQ(root_children, (QList<QString>{"#OCUMENT.DOC", "#lddir", "docs", "数据目录"}));
}

TEST_P(FatScanFixture, AgreesWithAnIndependentReader) {
  QString listing;
  if (run_shell("command -v fls") != 0) GTEST_SKIP() << "the Sleuth Kit's fls is missing";
  ASSERT_EQ(run_shell(QString("TZ=UTC fls -r -d -m / '%1/%2'").arg(fat_fixture_dir(), GetParam()), &listing),
            0);
  // Body lines: md5|name|inode|mode|uid|gid|size|atime|mtime|ctime|crtime
  std::multiset<std::tuple<qint64, qint64, bool>> theirs, ours;
  for (const QString& line : listing.split('\n', Qt::SkipEmptyParts)) {
    const QStringList f = line.split('|');
    const bool is_directory = f[3].startsWith("d/");
    const qint64 size = f[6].toLongLong();
    if (!is_directory && size == 0) continue;  // no cluster: nothing to find
    theirs.insert({is_directory ? 0 : size, is_directory ? 0 : f[8].toLongLong(), is_directory});
  }
  for (const fat_entry_s& e : engine.entries)
    if (e.attributes & deleted) {
      const bool is_directory = e.attributes & directory;
      ours.insert({is_directory ? 0 : e.size, is_directory ? 0 : e.modified, is_directory});
    }
  EXPECT_EQ(ours, theirs);
}

// The rows are made one at a time from the table: each with the path its parent links give,
// every folder before what it holds, the entries of one folder by name.
TEST_P(FatScanFixture, RowsComeInTreeOrder) {
  QList<scan_row_s> rows;
  ASSERT_TRUE(engine.for_each_row([&rows](const scan_row_s& row) { rows << row; }));
  EXPECT_EQ(rows.size(), engine.entries.size() - 1);
  QSet<uint64_t> listed;
  for (qsizetype i = 0; i < rows.size(); ++i) {
    const scan_row_s& row = rows[i];
    QString path;
    ASSERT_EQ(engine.get_file_path(row.id, path), 0);
    EXPECT_EQ("/media/stick" + row.path, path);
    EXPECT_EQ(row.path, '/' + (row.folders + QStringList{row.name}).join('/'));
    for (const uint64_t folder : row.folder_ids)
      EXPECT_TRUE(listed.contains(folder)) << row.path.toStdString();
    if (i > 0 && rows[i - 1].folder_ids == row.folder_ids) {
      EXPECT_LE(rows[i - 1].name, row.name);
    }
    listed.insert(row.id);
  }
}

INSTANTIATE_TEST_SUITE_P(Images, FatScanFixture, ::testing::Values("fat12.img", "fat16.img", "fat32.img"));

// A write reads the volume its scan read, through the device the scan opened: an image replaced
// under the same name since is not read for it, and a volume cut short since (a medium changed,
// an image truncated) is refused with the reason rather than read as the scanned one.
TEST(FatVolumeDevice, AWriteReadsTheVolumeItsScanRead) {
  REQUIRE_FIXTURE(fat_fixture().run);
  use_utc();
  set_trace_output(trace_output::off);
  QTemporaryDir dir;
  const QString image = dir.filePath("volume.img"), other = dir.filePath("other.img");
  QFile original(fat_fixture_dir() + "/files/docs/report.txt");
  ASSERT_TRUE(original.open(QIODevice::ReadOnly));
  const QByteArray report = original.readAll();
  for (const bool replaced : {true, false}) {
    SCOPED_TRACE(replaced ? "replaced" : "cut short");
    QFile::remove(image);
    ASSERT_TRUE(QFile::copy(fat_fixture_dir() + "/fat32.img", image));
    fat_recovery_c engine;
    volume_item_s volume;
    volume.device_name = volume.volume_guid_path = image;
    volume.display_path = "/media/stick";  // where entries_by_path takes the paths from
    engine.reset();
    engine.set_volume(volume);
    engine.start();
    ASSERT_TRUE(engine.wait(60000));
    ASSERT_FALSE(engine.failure().failed()) << engine.failure().reason.toStdString();
    const auto table = entries_by_path(engine);
    ASSERT_EQ(table.count("docs/#eport.txt"), 1u);
    const uint32_t id = table.find("docs/#eport.txt")->second->start_cluster;
    if (replaced) {
      // Another file as long under the scanned one's name, zeros where the file lay.
      QFile zeros(other);
      ASSERT_TRUE(zeros.open(QIODevice::WriteOnly) && zeros.resize(QFileInfo(image).size()));
      zeros.close();
      ASSERT_EQ(std::rename(QFile::encodeName(other).constData(), QFile::encodeName(image).constData()), 0);
    } else {
      ASSERT_TRUE(QFile::resize(image, 1 << 20));
    }
    QTemporaryFile target;
    ASSERT_TRUE(target.open());
    write_outcome_s outcome;
    const int32_t result = engine.write_item(id, target.handle(), &outcome);
    if (replaced) {
      ASSERT_EQ(result, 0) << outcome.reason.toStdString();
      QFile written(target.fileName());
      ASSERT_TRUE(written.open(QIODevice::ReadOnly));
      EXPECT_TRUE(written.readAll() == report);
    } else {
      EXPECT_EQ(result, -1);
      EXPECT_TRUE(outcome.reason.contains("changed since the scan")) << outcome.reason.toStdString();
    }
  }
}
