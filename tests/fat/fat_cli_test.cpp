// tovadrin-cli scan / recover over FAT images, as a script would call them.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <cstring>

#include "fat_fixture.h"
#include "fat_test_image.h"

namespace {

// Result of one command-line run: `code` keeps -1 until `run_shell` returns, and `out` collects
// what the command printed on stdout.
struct run_s {
  int code = -1;
  QString out;
};

// Builds one shell command from the binary path and `arguments`, which are pasted in verbatim, so
// callers must quote paths themselves. TZ=UTC makes printed dates independent of the host's zone,
// and stderr is discarded, so `out` holds only the listing or JSON rows.
run_s cli(const QString& arguments) {
  run_s r;
  r.code = run_shell(
      QString("TZ=UTC '%1/bin/tovadrin-cli' %2 2>/dev/null").arg(TOVADRIN_BINARY_DIR, arguments), &r.out);
  return r;
}

// Returns the fixture image path wrapped in single quotes so it can go straight into a `cli`
// argument string.
QString image(const char* name) { return "'" + fat_fixture_dir() + "/" + name + "'"; }

// Relative path -> contents of every file below `root`.
std::map<QString, QByteArray> tree(const QString& root) {
  std::map<QString, QByteArray> files;
  // Walks subfolders and includes hidden files, so any file the CLI writes anywhere under `root`
  // is counted.
  QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    QFile f(it.next());
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    // Keys are relative to `root`: for root "/tmp/x" and file "/tmp/x/docs/a.txt", mid(7) gives
    // "docs/a.txt". The std::map orders keys, so whole trees and name lists compare regardless of
    // iteration order.
    files[f.fileName().mid(root.size() + 1)] = f.readAll();
  }
  return files;
}

QByteArray fixture_file(const char* path) {
  QFile f(fat_fixture_dir() + "/files/" + QString::fromUtf8(path));
  // An unreadable fixture yields "missing" rather than empty bytes, so it cannot accidentally
  // equal an empty recovered file.
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("missing");
}

class FatCli : public ::testing::Test {
 protected:
  void SetUp() override { REQUIRE_FIXTURE(fat_fixture().run); }
};

}  // namespace

TEST_F(FatCli, ScanListsDirectoriesAndDeletedFilesAsJson) {
  // With --json, scan prints one JSON object per line; blank lines are skipped below.
  const run_s r = cli("--json scan " + image("fat32.img"));
  ASSERT_EQ(r.code, 0);
  std::multimap<QString, QJsonObject> rows;
  for (const QString& line : r.out.split('\n', Qt::SkipEmptyParts)) {
    const QJsonObject row = QJsonDocument::fromJson(line.toUtf8()).object();
    for (const char* field :
         {"id", "name", "path", "size", "modified", "created", "flags", "deleted", "directory", "type"})
      EXPECT_TRUE(row.contains(field)) << field << " in " << line.toStdString();
    // A multimap, because one folder can list two deleted files with the same shown name (both of
    // olddir's files appear as "#.txt").
    rows.emplace(row["path"].toString(), row);
  }
  // 14 rows: deleted files plus the directories above them, with live files left out.
  EXPECT_EQ(rows.size(), 14u);
  // A deleted FAT entry loses its first name byte to the deletion mark, so the listing shows '#'
  // in its place.
  const QJsonObject report = rows.find("/docs/#eport.txt")->second;
  EXPECT_EQ(report["size"].toInt(), 10000);
  EXPECT_EQ(report["type"].toString(), "txt");
  EXPECT_TRUE(report["deleted"].toBool());
  EXPECT_FALSE(report["directory"].toBool());
  EXPECT_EQ(report["modified"].toInteger(),
            QFileInfo(fat_fixture_dir() + "/files/docs/report.txt").lastModified().toSecsSinceEpoch());
  const QJsonObject docs = rows.find("/docs")->second;
  EXPECT_TRUE(docs["directory"].toBool());
  EXPECT_FALSE(docs["deleted"].toBool());
  EXPECT_EQ(rows.count("/docs/readme.txt"), 0u) << "live files are not listed";

  // Without --json, scan prints a table whose header starts with "ID"; the FAT12 image checks a
  // three-level path.
  const run_s table = cli("scan " + image("fat12.img"));
  ASSERT_EQ(table.code, 0);
  EXPECT_TRUE(table.out.startsWith("ID")) << table.out.toStdString();
  EXPECT_TRUE(table.out.contains("/docs/nested/deeper/#one.dat"));
}

TEST_F(FatCli, RecoverKeepsTheTreeAndNeverReplacesFiles) {
  QTemporaryDir out;
  const QString args = "recover " + image("fat16.img") + " --out '" + out.path() + "' --all";
  const run_s first = cli(args);
  ASSERT_EQ(first.code, 0) << first.out.toStdString();
  // Expected output: the relative path mapped to the source bytes. Names that survive in long
  // entries ("A long name with spaces.bin", the Chinese folder) come back whole, while
  // short-name-only entries get '#'.
  const std::map<QString, QByteArray> once = {
      {"#OCUMENT.DOC", fixture_file("DOCUMENT.DOC")},
      {"#lddir/#.txt", fixture_file("olddir/a.txt")},
      {"#lddir/# (2).txt", fixture_file("olddir/b.txt")},
      {"#lddir/#ub/#.txt", fixture_file("olddir/sub/c.txt")},
      {"docs/A long name with spaces.bin", fixture_file("docs/A long name with spaces.bin")},
      {"docs/#eport.txt", fixture_file("docs/report.txt")},
      {"docs/nested/deeper/#one.dat", fixture_file("docs/nested/deeper/gone.dat")},
      {"数据目录/说明.txt", fixture_file("数据目录/说明.txt")},
  };
  auto written = tree(out.path());
  // The two "#.txt" of one folder are written in table order: compare as a pair.
  if (written["#lddir/#.txt"].size() != 100) std::swap(written["#lddir/#.txt"], written["#lddir/# (2).txt"]);
  EXPECT_EQ(written, once);

  // Again into the same folder: everything gets a new name, nothing is replaced.
  ASSERT_EQ(cli(args).code, 0);
  const auto twice = tree(out.path());
  // A second run into the same folder doubles the file count, because every clash takes the next
  // free suffix: "#eport (2).txt", and "# (3).txt"/"# (4).txt" for the pair.
  EXPECT_EQ(twice.size(), 2 * once.size());
  EXPECT_EQ(twice.at("docs/#eport (2).txt"), fixture_file("docs/report.txt"));
  // The pair's order is again table order, so only their total is checked: 100 + 6000 = 6100.
  EXPECT_EQ(twice.at("#lddir/# (3).txt").size() + twice.at("#lddir/# (4).txt").size(), 6100);
}

// A destination that takes no more (a file-size limit, as a full disk would) writes no partial
// file and fails the command with the reason of each file it could not write.
TEST_F(FatCli, AFullDestinationFailsWithReasonsAndLeavesNoPartialFiles) {
  QTemporaryDir out;
  QString err;
  // bash's `ulimit -f 4` caps written files at 4 KiB. The redirection order sends stderr to the
  // capture and stdout to /dev/null, so `err` holds only the failure reasons.
  const int code =
      run_shell(QString("ulimit -f 4; '%1/bin/tovadrin-cli' recover %2 --out '%3' --all 2>&1 >/dev/null")
                    .arg(TOVADRIN_BINARY_DIR, image("fat16.img"), out.path()),
                &err);
  EXPECT_EQ(code, 1);
  EXPECT_TRUE(err.contains("#OCUMENT.DOC (id") && err.contains("too large")) << err.toStdString();
  const auto written = tree(out.path());
  EXPECT_FALSE(written.count("#OCUMENT.DOC"));
  // 10000 bytes exceeds the cap, so the file is absent rather than cut short.
  EXPECT_FALSE(written.count("docs/#eport.txt"));  // 10 000 bytes
  // Smaller files in the same run are still written in full.
  EXPECT_EQ(written.at("docs/nested/deeper/#one.dat"), fixture_file("docs/nested/deeper/gone.dat"));
  for (const auto& [path, bytes] : written) EXPECT_FALSE(bytes.isEmpty()) << path.toStdString();
}

TEST_F(FatCli, RecoverById) {
  QTemporaryDir out;
  const run_s listing = cli("--json scan " + image("fat12.img"));
  QString nested, report;
  for (const QString& line : listing.out.split('\n', Qt::SkipEmptyParts)) {
    const QJsonObject row = QJsonDocument::fromJson(line.toUtf8()).object();
    // Ids are read from the scan rather than fixed, so this keeps working if the numbering
    // changes.
    if (row["path"] == "/docs/nested") nested = QString::number(row["id"].toInteger());
    if (row["path"] == "/docs/#eport.txt") report = QString::number(row["id"].toInteger());
  }
  // `--id` takes several ids at once; a folder's id recovers the files below it, keeping their
  // relative paths.
  ASSERT_EQ(
      cli(QString("recover %1 --out '%2' --id %3 %4").arg(image("fat12.img"), out.path(), nested, report))
          .code,
      0);
  const auto written = tree(out.path());
  // Two files in total: the one under /docs/nested and report.txt.
  EXPECT_EQ(written.size(), 2u);
  EXPECT_EQ(written.at("docs/nested/deeper/#one.dat"), fixture_file("docs/nested/deeper/gone.dat"));
  EXPECT_EQ(written.at("docs/#eport.txt"), fixture_file("docs/report.txt"));
}

TEST_F(FatCli, HostileNamesStayInsideTheOutputFolder) {
  fat_test_image hostile;
  // A deleted root file whose 8-byte base is "./../.." after the mark, with a blank extension. It
  // must come back as "#._.._..": slashes become '_' and the trailing blanks are dropped.
  hostile.root(0, {"\xE5"
                   "./../..   ",
                   0x20, 2, 5});
  // A control character can stand in a long name (a short name holding one is no real entry).
  fat_test_image::deleted_long_entry(hostile.root_slot(1),
                                     u"A\x1b"
                                     "B.TXT",
                                     "A_B     TXT", 3, 5);
  // PARENT (cluster 4) holds a deleted entry named "/", which must land at "PARENT/#_" rather than
  // escaping its folder.
  hostile.root(3, {"PARENT     ", 0x10, 4});
  hostile.in_dir(4, 0, {".          ", 0x10, 4});
  hostile.in_dir(4, 1, {"..         ", 0x10, 0});
  hostile.in_dir(4, 2,
                 {"\xE5"
                  "/         ",
                  0x20, 5, 5});
  QTemporaryDir dir;
  QFile img(dir.filePath("hostile.img"));
  ASSERT_TRUE(img.open(QIODevice::WriteOnly));
  img.write(reinterpret_cast<const char*>(hostile.source.bytes.data()), qint64(hostile.source.bytes.size()));
  img.close();
  const QString out = dir.filePath("out");
  const run_s r = cli(QString("recover '%1' --out '%2' --all").arg(img.fileName(), out));
  ASSERT_EQ(r.code, 0) << r.out.toStdString();
  std::vector<QString> names;
  for (auto& [path, bytes] : tree(out)) names.push_back(path);
  // Sorted by the map, so this is the complete set of written files; the escape-character name
  // comes out as "A_B.TXT".
  EXPECT_EQ(names, (std::vector<QString>{"#._.._..", "A_B.TXT", "PARENT/#_"}));
  // The temporary folder holds the image plus the three recovered files; a name that escaped `out`
  // would raise the count.
  EXPECT_EQ(tree(dir.path()).size(), 4u) << "nothing was written beside the output folder";
  // The table shows a control character in a name as text, never as itself.
  const run_s table = cli(QString("scan '%1'").arg(img.fileName()));
  // The table writes the ESC byte as the four characters "\x1b".
  EXPECT_TRUE(table.out.contains("/A\\x1bB.TXT")) << table.out.toStdString();
  EXPECT_FALSE(table.out.contains(QChar(0x1b)));
}

// A deleted file whose recorded size runs past the end of the volume is written up to the end and
// marked so; it is never padded or read on past the volume.
TEST_F(FatCli, AFileRunningPastTheVolumeEndIsWrittenToTheEndAndMarkedTruncated) {
  fat_test_image image(20);
  image.root(0, {"\xE5"
                 "AST    BIN",
                 0x20, 20, 5000});  // clusters 20 and 21 are the last two
  // With 512-byte clusters, only 2 × 512 = 1024 of the recorded 5000 bytes lie inside the volume.
  std::memset(image.cluster(20), 'a', 512);
  std::memset(image.cluster(21), 'b', 512);
  QTemporaryDir dir;
  QFile img(dir.filePath("short.img"));
  ASSERT_TRUE(img.open(QIODevice::WriteOnly));
  img.write(reinterpret_cast<const char*>(image.source.bytes.data()), qint64(image.source.bytes.size()));
  img.close();
  const QString out = dir.filePath("out");
  QString printed;
  // Both stdout (JSON) and stderr (the truncation message) are captured together.
  const int code = run_shell(QString("'%1/bin/tovadrin-cli' --json recover '%2' --out '%3' --all 2>&1")
                                 .arg(TOVADRIN_BINARY_DIR, img.fileName(), out),
                             &printed);
  EXPECT_EQ(code, 0) << printed.toStdString();
  EXPECT_TRUE(printed.contains("truncated: the volume ends after 1024 of its 5000 bytes"))
      << printed.toStdString();
  EXPECT_TRUE(printed.contains("\"truncated\":true")) << printed.toStdString();
  // Exactly the 1024 bytes that exist, 'a' then 'b', with no padding up to 5000.
  EXPECT_EQ(tree(out),
            (std::map<QString, QByteArray>{{"#AST.BIN", QByteArray(512, 'a') + QByteArray(512, 'b')}}));
}

TEST_F(FatCli, ErrorsNameTheInput) {
  QTemporaryDir dir;
  QFile zeros(dir.filePath("zeros.img"));
  ASSERT_TRUE(zeros.open(QIODevice::WriteOnly));
  // 1 MiB of zero bytes: a file that exists but holds no FAT volume.
  zeros.write(QByteArray(1 << 20, 0));
  zeros.close();
  const QString fat = image("fat12.img"), out = " --out '" + dir.filePath("o") + "'";
  const struct {
    QString arguments;
    int code;
  } cases[] = {
      {"scan", 2},
      {"scan " + fat + " --bogus", 2},
      {"scan " + fat + " " + fat, 2},
      {"recover " + fat + " --all", 2},
      {"recover " + fat + out, 2},
      {"recover " + fat + out + " --all --id 3", 2},
      {"recover " + fat + out + " --id x", 2},
      {"recover " + fat + out + " --id 999999", 1},
      {"scan /nonexistent/disk.img", 1},
      {"scan '" + zeros.fileName() + "'", 1},
  };
  // Exit code 2 is for bad usage: no image, an unknown option, two images, no --out, no file
  // choice, --all with --id, or a non-numeric id. Exit code 1 is for failures at run time: an
  // unknown id, a missing file, or an unreadable volume.
  for (const auto& c : cases) EXPECT_EQ(cli(c.arguments).code, c.code) << c.arguments.toStdString();
  QString message;
  run_shell(
      QString("'%1/bin/tovadrin-cli' scan '%2' 2>&1 >/dev/null").arg(TOVADRIN_BINARY_DIR, zeros.fileName()),
      &message);
  // The error for an unreadable volume names the file, so a script processing several images can
  // tell which one failed.
  EXPECT_TRUE(message.contains(zeros.fileName())) << message.toStdString();
}

TEST_F(FatCli, FiltersPickFilesFromEveryFolderForListingCsvAndRecovery) {
  // '*.TXT' matches the lower-case ".txt" files, so the match ignores case. 5k drops the 100-byte
  // a.txt. A file modified exactly at the --until time is still listed, so the bound is inclusive.
  const QString filter = "--name '*.TXT' --min-size 5k --until '2021-03-18 18:28:16'";
  const run_s listed = cli("--json scan " + image("fat32.img") + " " + filter);
  ASSERT_EQ(listed.code, 0);
  QStringList paths;
  for (const QString& line : listed.out.split('\n', Qt::SkipEmptyParts))
    paths << QJsonDocument::fromJson(line.toUtf8()).object()["path"].toString();
  // Only the 6000- and 10000-byte files pass, from two different folders, and folders themselves
  // are never listed.
  EXPECT_EQ(paths, (QStringList{"/#lddir/#.txt", "/docs/#eport.txt"})) << "no folders, files from both";

  QTemporaryDir dir;
  const QString csv = dir.filePath("list.csv");
  ASSERT_EQ(cli("scan " + image("fat32.img") + " " + filter + " --csv '" + csv + "'").code, 0);
  QFile list(csv);
  ASSERT_TRUE(list.open(QIODevice::ReadOnly));
  // The CSV has CRLF line ends, a fixed column order, and dates in the same UTC form as --until.
  EXPECT_EQ(list.readAll(),
            "path,size,modified,created,condition,id\r\n"
            "/#lddir/#.txt,6000,2021-03-18 18:28:16,2021-03-18 18:28:16,good,65\r\n"
            "/docs/#eport.txt,10000,2021-03-15 15:25:10,2021-03-15 15:25:10,good,12\r\n");

  ASSERT_EQ(cli("recover " + image("fat32.img") + " --out '" + dir.filePath("out") + "' " + filter).code, 0);
  const auto written = tree(dir.filePath("out"));
  ASSERT_EQ(written.size(), 2u);
  EXPECT_EQ(written.at("docs/#eport.txt"), fixture_file("docs/report.txt"));
  // A recovery whose choice passes no filter fails with exit 1 instead of silently writing
  // nothing.
  EXPECT_EQ(
      cli("recover " + image("fat32.img") + " --out '" + dir.filePath("none") + "' --id 3 --name '*.DOC'")
          .code,
      1)
      << "nothing under /docs passes";
  // Each malformed filter is a usage error: an unknown size suffix, February 30, an unknown type
  // or condition, or --name with no value.
  for (const char* bad :
       {"--min-size 5x", "--since 2021-02-30", "--type photos", "--condition fine", "--name"})
    EXPECT_EQ(cli("scan " + image("fat32.img") + " " + bad).code, 2) << bad;
}

// `recover --id` leaves out the lost-folder search when the chosen files cannot be changed by it,
// and every id still writes what `scan` listed under that id: a deleted file of the root (search
// left out), a file of a lost folder, and a file of a deleted folder whose entry a lost folder's
// later entry for the same cluster replaces (listed, and written, below the lost folder).
TEST_F(FatCli, RecoverByIdWritesWhatTheScanListedWithOrWithoutTheLostFolderSearch) {
  using entry = fat_test_image::entry_s;
  fat_test_image image;
  // Writes the "." and ".." pair that opens every directory except the root.
  const auto directory = [&](uint32_t cluster, uint32_t parent) {
    image.in_dir(cluster, 0, {".          ", 0x10, cluster});
    image.in_dir(cluster, 1, {"..         ", 0x10, parent});
  };
  // Ids equal start clusters here (the scan lists #NEW.TXT under id 133), so this root file is id
  // 50.
  image.root(0, entry{"\xE5OOT    TXT", 0x20, 50, 512});
  image.root(1, entry{"\xE5ONE       ", 0x10, 30});
  directory(30, 0);
  image.in_dir(30, 2, entry{"\xE5ILE5   TXT", 0x20, 133, 200});
  // Nothing points at cluster 25, so only the lost-folder search can find it.
  directory(25, 0);  // a folder no entry reaches
  // 600 bytes span two 512-byte clusters: 512 'A' from 120 and then 88 'B' from 121.
  image.in_dir(25, 2, entry{"\xE5ILE1   TXT", 0x20, 120, 600});
  // Reuses cluster 133, which #ILE5 in folder 30 also claims; with the later creation date, this
  // entry wins id 133.
  entry later{"\xE5NEW    TXT", 0x20, 133, 300};
  later.create_date = 0x5266;  // a day after #ILE5's
  image.in_dir(25, 3, later);
  std::memset(image.cluster(50), 'r', 512);
  std::memset(image.cluster(120), 'A', 512);
  std::memset(image.cluster(121), 'B', 512);
  std::memset(image.cluster(133), 'c', 512);
  QTemporaryDir dir;
  QFile img(dir.filePath("lost.img"));
  ASSERT_TRUE(img.open(QIODevice::WriteOnly));
  img.write(reinterpret_cast<const char*>(image.source.bytes.data()), qint64(image.source.bytes.size()));
  img.close();

  const run_s listing = cli("--json scan '" + img.fileName() + "'");
  std::map<qint64, QString> listed;  // id -> path
  for (const QString& line : listing.out.split('\n', Qt::SkipEmptyParts)) {
    const QJsonObject row = QJsonDocument::fromJson(line.toUtf8()).object();
    listed[row["id"].toInteger()] = row["path"].toString();
  }
  // The winning entry sits below the lost folder, so recovering id 133 needs the search.
  ASSERT_EQ(listed[133], "/Lost folders/#00000025/#NEW.TXT") << listing.out.toStdString();
  const struct {
    qint64 id;
    bool searched;
    QByteArray bytes;
  } cases[] = {
      {50, false, QByteArray(512, 'r')},
      {120, true, QByteArray(512, 'A') + QByteArray(88, 'B')},
      {133, true, QByteArray(300, 'c')},
  };
  for (const auto& c : cases) {
    // Each id gets its own output folder, so every tree holds just that id's file.
    const QString out = dir.filePath(QString("out%1").arg(c.id));
    QString trace;
    const int code =
        run_shell(QString("TZ=UTC '%1/bin/tovadrin-cli' --verbose recover '%2' --out '%3' --id %4 "
                          "2>&1 >/dev/null")
                      .arg(TOVADRIN_BINARY_DIR, img.fileName(), out)
                      .arg(c.id),
                  &trace);
    EXPECT_EQ(code, 0) << c.id << trace.toStdString();
    EXPECT_EQ(trace.contains("Lost folders: not searched"), !c.searched) << c.id;
    // Each id's file is written at the path the scan listed, minus the leading '/', e.g. "Lost
    // folders/#00000025/#NEW.TXT".
    EXPECT_EQ(tree(out), (std::map<QString, QByteArray>{{listed[c.id].mid(1), c.bytes}})) << c.id;
  }
}

// A FAT32 partition 2.5 TiB into its disk, past where 32-bit sector numbers reach, is scanned and
// gives its deleted file back byte for byte, as a partition at the start of a disk does.
TEST(FatCliFarPartition, IsScannedAndItsDeletedFileRecovered) {
  REQUIRE_FIXTURE(fat_far_partition_fixture().run);
  const QString dir = fat_far_partition_fixture().dir;
  // The "#1" suffix picks the partition within the disk image.
  const QString volume = "'" + dir + "/far.img#1'";
  QString errors;
  const run_s scan = cli("--json scan " + volume);
  // `cli` discards stderr, so a failed scan is run again to capture its messages for the failure
  // report.
  if (scan.code != 0)
    run_shell(QString("'%1/bin/tovadrin-cli' scan %2 2>&1").arg(TOVADRIN_BINARY_DIR, volume), &errors);
  ASSERT_EQ(scan.code, 0) << errors.toStdString();
  std::map<QString, QJsonObject> rows;
  for (const QString& line : scan.out.split('\n', Qt::SkipEmptyParts)) {
    const QJsonObject row = QJsonDocument::fromJson(line.toUtf8()).object();
    rows[row["path"].toString()] = row;
  }
  ASSERT_EQ(rows.count("/far away file.bin"), 1u) << scan.out.toStdString();
  EXPECT_TRUE(rows["/far away file.bin"]["deleted"].toBool());
  EXPECT_EQ(rows["/far away file.bin"]["size"].toInteger(), 300000);
  // A live file in the same partition stays out of the listing, as on a volume at the start of a
  // disk.
  EXPECT_EQ(rows.count("/keep.txt"), 0u) << "live files are not listed";

  QTemporaryDir out;
  const int code = run_shell(QString("'%1/bin/tovadrin-cli' recover %2 --out '%3' --all 2>&1 >/dev/null")
                                 .arg(TOVADRIN_BINARY_DIR, volume, out.path()),
                             &errors);
  ASSERT_EQ(code, 0) << errors.toStdString();
  QFile original(dir + "/files/far away file.bin");
  ASSERT_TRUE(original.open(QIODevice::ReadOnly));
  const auto written = tree(out.path());
  ASSERT_EQ(written.count("far away file.bin"), 1u);
  // The recovered file must match the 300000-byte original exactly.
  EXPECT_EQ(written.at("far away file.bin"), original.readAll());
}
