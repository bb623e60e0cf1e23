// Images mtools wrote and emptied (tests/fixtures/make_fat_long_names.sh): deleted files and
// folders listed under their long names, a deleted folder whose cluster a later file took, and
// recovered files and folders carrying the times the scan lists.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <map>
#include <memory>

#include "engines/fat/fat_recovery_c.h"
#include "fat_engine_run.h"
#include "fat_fixture.h"

namespace {

// Each test gets a new engine; scan() keeps the image source in the fixture, so it lives as long
// as the engine that was handed its pointer.
class FatLongNames : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every test here reads images made by the fixture script, so none runs unless that script
    // ran.
    REQUIRE_FIXTURE(fat_long_names_fixture().run);
    // Times are compared as UTC on both sides, matching the TZ=UTC the command line is started
    // with.
    use_utc();
  }
  static QString path(const QString& name) { return fat_long_names_fixture().dir + "/" + name; }
  std::multimap<QString, const fat_entry_s*> scan(const char* image) {
    source = std::make_unique<image_source_c>(path(image));
    run_scan(engine, source.get());
    // A multimap, since two entries of one folder can decode to the same path.
    return entries_by_path(engine);
  }
  // The command line's rows of `image` by path.
  static std::map<QString, QJsonObject> cli_rows(const char* image) {
    QString out;
    // The command line prints one JSON object per line; stderr is merged in so a failing run shows
    // its message beside the failed exit-code check.
    EXPECT_EQ(run_shell(QString("TZ=UTC '%1/bin/tovadrin-cli' --json scan '%2' 2>&1")
                            .arg(TOVADRIN_BINARY_DIR, path(image)),
                        &out),
              0)
        << out.toStdString();
    std::map<QString, QJsonObject> rows;
    for (const QString& line : out.split('\n', Qt::SkipEmptyParts)) {
      const QJsonObject row = QJsonDocument::fromJson(line.toUtf8()).object();
      // Rows are keyed by the path the command line prints, which starts with '/', unlike the
      // paths the scan gives.
      rows[row["path"].toString()] = row;
    }
    return rows;
  }

  std::unique_ptr<image_source_c> source;
  fat_recovery_c engine;
};

}  // namespace

TEST_F(FatLongNames, DeletedFilesAndFoldersKeepTheNamesTheirOwnersGave) {
  const auto entries = scan("long32.img");
  const struct {
    const char* path;
    const char* short_name;
    uint32_t size;
  } expected[] = {
      {"IMG_20191224_234846.jpg", "IMG_20~1.JPG", 5000},
      {"Ночная съёмка — Рождество 2019 копия.jpg", "______~1.JPG", 1500},
      {"#HECKS~1.TXT", "", 700},  // its parts' checksum belongs to no short name: short name only
      {"OldFolder", "OLDFOL~1", 0},
      {"OldFolder/Quarterly report for the board.txt", "QUARTE~1.TXT", 2100},
      {"OldFolder/Überweisung März.pdf", "欱ERWE~1.PDF", 900},  // code page 936 reads 0x9A 0x42 as one
      {"OldFolder/Nested Photos", "NESTED~1", 0},
      {"OldFolder/Nested Photos/Beach at sunset.png", "BEACHA~1.PNG", 3000},
      {"Split", "SPLIT", 0},
      {"Split/A name whose parts cross the cluster edge.txt", "ANAMEW~1.TXT", 800},  // parts in two clusters
      {"Keep", "KEEP", 0},
  };
  std::map<QString, const fat_entry_s*> listed;
  // Folding into a map keeps one entry per path, so the count check below also fails when a path
  // is listed twice.
  for (const auto& [at, entry] : entries) listed[at] = entry;
  ASSERT_EQ(listed.size(), std::size(expected)) << "placeholders have no cluster and are not listed";
  for (const auto& e : expected) {
    SCOPED_TRACE(e.path);
    const auto it = listed.find(QString::fromUtf8(e.path));
    ASSERT_NE(it, listed.end());
    EXPECT_EQ(QString::fromUtf16(it->second->short_name), QString::fromUtf8(e.short_name));
    EXPECT_EQ(it->second->size, e.size);
    // Keep is the only live entry in the table; every other one must carry the deleted flag.
    EXPECT_EQ(bool(it->second->attributes & fat_deleted), QString(e.path) != "Keep");
  }
  // The Cyrillic name's length is pinned at 40 UTF-16 units, so a long name cut short would fail
  // here as well as above.
  EXPECT_EQ(QString::fromUtf8(expected[1].path).size(), 40);
}

TEST_F(FatLongNames, AFolderWhoseClusterALaterFileTookIsOverwrittenAndEmpty) {
  const auto entries = scan("overwritten16.img");
  std::vector<QString> paths;
  for (const auto& [at, entry] : entries) paths.push_back(at);
  // Multimap order is by path, so this asks for exactly these two entries in this order.
  EXPECT_EQ(paths, (std::vector<QString>{"#ONE", "Keep"})) << "no rows from the later file's bytes";
  const fat_entry_s& gone = *entries.find("#ONE")->second;
  // Both the directory and the deleted bits must be set; the mask keeps the other attribute bits
  // out of the check.
  EXPECT_EQ(gone.attributes & (fat_directory | fat_deleted), fat_directory | fat_deleted);
  EXPECT_EQ(gone.condition, scan_condition_e::overwritten);
  EXPECT_TRUE(gone.children.isEmpty());
  // The command line must report the same condition for the folder as the engine does.
  EXPECT_EQ(cli_rows("overwritten16.img")["/#ONE"]["condition"].toString(), "overwritten");
}

TEST_F(FatLongNames, RecoveredFilesAndFoldersCarryTheListedTimes) {
  const std::map<QString, QJsonObject> rows = cli_rows("long32.img");
  ASSERT_TRUE(rows.count("/IMG_20191224_234846.jpg"));
  const QJsonObject photo = rows.at("/IMG_20191224_234846.jpg");
  EXPECT_EQ(photo["short_name"].toString(), "IMG_20~1.JPG");
  // The listed modified time must equal the source photo's mtime, in seconds.
  EXPECT_EQ(photo["modified"].toInteger(),
            QFileInfo(path("files/IMG_20191224_234846.jpg")).lastModified().toSecsSinceEpoch());

  QTemporaryDir out;
  QString log;
  ASSERT_EQ(run_shell(QString("TZ=UTC '%1/bin/tovadrin-cli' recover '%2' --out '%3' --all 2>&1")
                          .arg(TOVADRIN_BINARY_DIR, path("long32.img"), out.path()),
                      &log),
            0)
      << log.toStdString();
  int checked = 0;
  for (const auto& [at, row] : rows) {
    if (!row["deleted"].toBool()) continue;  // a live folder holding no deleted file is not made
    SCOPED_TRACE(at.toStdString());
    struct stat st {};
    // The row's path starts with '/', so appending it to the output folder gives where the
    // recovered item must be.
    ASSERT_EQ(stat(QFile::encodeName(out.path() + at).constData(), &st), 0);
    ASSERT_NE(row["modified"].toInteger(), 0);
    EXPECT_EQ(st.st_mtime, row["modified"].toInteger());
    // Folders are checked for their modified time alone; files for their access time as well.
    if (!row["directory"].toBool()) {
      ASSERT_NE(row["accessed"].toInteger(), 0);
      EXPECT_EQ(st.st_atime, row["accessed"].toInteger());
    }
    ++checked;
  }
  // Ten of the eleven listed entries are deleted; Keep is the one live folder.
  EXPECT_EQ(checked, 10);
  // The contents are the files' (read after the times: reading can move the access time).
  for (const char* file : {"IMG_20191224_234846.jpg", "OldFolder/Nested Photos/Beach at sunset.png",
                           "Split/A name whose parts cross the cluster edge.txt"}) {
    // The recovered copy and the file that was copied into the image are read whole and compared
    // byte for byte.
    QFile written(out.path() + "/" + QString::fromUtf8(file)),
        original(path("files/") + QString::fromUtf8(file));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly) && original.open(QIODevice::ReadOnly)) << file;
    EXPECT_EQ(written.readAll(), original.readAll()) << file;
  }
}
