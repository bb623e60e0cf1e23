// Carved files named and dated: by the leftover FAT, exFAT or NTFS record of a deleted file, or by the
// file's own metadata on a volume without a file system; listed, written, kept in the scan file.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "cli_run.h"
#include "engines/raw/scan_file.h"

namespace {

using cli_test::cli;
using cli_test::read;
using cli_test::run_s;

QString fixture(const char* name) { return QStringLiteral(NAMED_IMAGES_DIR "/") + name; }

int64_t local(const char* text) {
  return QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss")).toSecsSinceEpoch();
}

// The rows of a --json listing by path.
QMap<QString, QJsonObject> rows_by_path(const QString& out) {
  QMap<QString, QJsonObject> rows;
  for (const QString& line : out.split('\n', Qt::SkipEmptyParts)) {
    const QJsonObject row = QJsonDocument::fromJson(line.toUtf8()).object();
    rows.insert(row["path"].toString(), row);
  }
  return rows;
}

struct expected_s {
  QString path;        // below the output folder
  const char* source;  // name_source
  int64_t modified;    // 0: none
  const char* file;    // the file under files/ it holds
};

// Lists the image, checks each expected row, writes everything and checks the written files and
// their times; then the scan file lists the same rows again.
void check_image(const QString& image, const QList<expected_s>& expected) {
  if (!QFileInfo::exists(image)) GTEST_SKIP() << image.toStdString() << " was not made (tools missing)";
  const run_s scan = cli({"--json", "scan", image, "--deep"});
  ASSERT_EQ(scan.code, 0) << scan.err.toStdString();
  const QMap<QString, QJsonObject> rows = rows_by_path(scan.out);
  for (const expected_s& e : expected) {
    ASSERT_TRUE(rows.contains(e.path)) << e.path.toStdString() << " not in\n" << scan.out.toStdString();
    EXPECT_EQ(rows[e.path]["name_source"].toString(), e.source) << e.path.toStdString();
    EXPECT_EQ(rows[e.path]["modified"].toInteger(), e.modified) << e.path.toStdString();
  }

  QTemporaryDir dir;
  const run_s written = cli({"recover", image, "--deep", "--all", "--out", dir.filePath("out"), "--save-scan",
                             dir.filePath("s.sav")});
  ASSERT_EQ(written.code, 0) << written.err.toStdString();
  for (const expected_s& e : expected) {
    const QString target = dir.filePath("out") + e.path;
    EXPECT_EQ(read(target), read(fixture("files/") + e.file)) << e.path.toStdString();
    if (e.modified) {
      EXPECT_EQ(QFileInfo(target).lastModified().toSecsSinceEpoch(), e.modified) << e.path.toStdString();
    }
  }
  const run_s resumed = cli({"--json", "resume", dir.filePath("s.sav")});
  ASSERT_EQ(resumed.code, 0) << resumed.err.toStdString();
  EXPECT_EQ(rows_by_path(resumed.out), rows);
}

// Without a file system: pictures by capture time and camera (the second taken in the same
// second keeps its number), a picture without EXIF by its number, a song by its artist and title,
// a PDF by its title and modification date.
TEST(CarvedNames, WithoutAFileSystemFilesAreNamedAndDatedByTheirMetadata) {
  const int64_t taken = local("2019-12-24 23:48:46");
  check_image(
      fixture("raw.img"),
      {{"/jpg/2019-12-24 23-48-46 Xiaomi Mi A3.jpg", "metadata", taken, "IMG_20191224_234846.jpg"},
       {"/jpg/2019-12-24 23-48-46 Xiaomi Mi A3 00000001.jpg", "metadata", taken, "IMG_20191224_234846_1.jpg"},
       {"/jpg/00000002.jpg", "number", 0, "scan.jpg"},
       {"/mp3/Die Ärzte - Schrei nach Liebe.mp3", "metadata", 0, "Best Song.mp3"},
       {"/pdf/Quarterly report (draft).pdf", "metadata", 1615800600, "Quarterly.pdf"}});
}

// On FAT32 the deleted files' entries name them, with their folders and times; the PDF is live.
TEST(CarvedNames, OnFat32DeletedFilesKeepTheirNamesFoldersAndTimes) {
  check_image(fixture("fat32.img"),
              {{"/jpg/DCIM/Camera/IMG_20191224_234846.jpg", "record", local("2020-01-02 03:04:06"),
                "IMG_20191224_234846.jpg"},
               {"/jpg/DCIM/Camera/IMG_20191224_234846_1.jpg", "record", local("2020-01-02 03:04:08"),
                "IMG_20191224_234846_1.jpg"},
               // A short name alone loses its first letter with the deletion.
               {"/jpg/DCIM/Camera/#can.jpg", "record", local("2020-01-02 03:04:10"), "scan.jpg"},
               {"/mp3/Music/Best Song.mp3", "record", local("2020-02-03 04:05:06"), "Best Song.mp3"},
               {"/pdf/Docs/Quarterly.pdf", "record", local("2020-03-04 05:06:08"), "Quarterly.pdf"}});
}

TEST(CarvedNames, OnExfatDeletedEntrySetsNameTheirFiles) {
  check_image(fixture("exfat.img"),
              {{"/jpg/DCIM/Camera/scan.jpg", "record", local("2020-01-02 03:04:10"), "scan.jpg"},
               {"/mp3/Music/Best Song.mp3", "record", local("2020-02-03 04:05:06"), "Best Song.mp3"},
               {"/pdf/Docs/Quarterly.pdf", "record", local("2020-03-04 05:06:08"), "Quarterly.pdf"}});
}

TEST(CarvedNames, OnNtfsDeletedRecordsNameTheirFiles) {
  check_image(fixture("ntfs.img"),
              {{"/jpg/DCIM/Camera/IMG_20191224_234846.jpg", "record", local("2020-01-02 03:04:06"),
                "IMG_20191224_234846.jpg"},
               {"/jpg/DCIM/Camera/scan.jpg", "record", local("2020-01-02 03:04:10"), "scan.jpg"},
               {"/mp3/Music/Best Song.mp3", "record", local("2020-02-03 04:05:06"), "Best Song.mp3"},
               {"/pdf/Docs/Quarterly.pdf", "record", local("2020-03-04 05:06:08"), "Quarterly.pdf"}});
}

// The CSV carries where each name came from.
TEST(CarvedNames, CsvCarriesTheNameSource) {
  if (!QFileInfo::exists(fixture("raw.img"))) GTEST_SKIP();
  QTemporaryDir dir;
  const run_s r = cli({"scan", fixture("raw.img"), "--deep", "--csv", dir.filePath("l.csv")});
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  const QByteArray csv = read(dir.filePath("l.csv"));
  EXPECT_TRUE(csv.startsWith("path,size,modified,created,condition,id,name_source\r\n")) << csv.toStdString();
  EXPECT_TRUE(csv.contains("/jpg/00000002.jpg,1085,,,unknown,2,number\r\n")) << csv.toStdString();
}

// The scan file keeps the names behind its records; a damaged name list refuses the file, stored
// names come back as safe path parts, and a device path too long for the newer volume block keeps
// the scan without its names.
TEST(CarvedNames, ScanFileKeepsNamesSafeAndWhole) {
  QTemporaryDir dir;
  const QByteArray file = QFile::encodeName(dir.filePath("s.sav"));
  std::vector<raw_record_s> records(3);
  for (uint64_t i = 0; i < records.size(); ++i) records[i] = {i, 4096 * i, 100, {'j', 'p', 'g'}};
  const scan_file::scan_file_info_s info{true, 1 << 20, 7, 1 << 20, true};
  const QHash<uint32_t, carved_name_s> names{
      {0, {"2019-12-24 23-48-46 Xiaomi Mi A3.jpg", {}, name_source_e::metadata, 1577231326, 0}},
      {2, {"IMG_1.jpg", {"DCIM", "Camera"}, name_source_e::record, 1577934246, 1577934200}},
      {1, {"../x/y.jpg", {".."}, name_source_e::record, 0, 0}}};
  ASSERT_EQ(scan_file::save(file, "/dev/sdz1", info, records, nullptr, &names), 0);
  scan_file::contents_s loaded;
  QString why;
  ASSERT_TRUE(scan_file::load(file, &loaded, &why)) << why.toStdString();
  ASSERT_EQ(loaded.records.size(), 3u);
  ASSERT_EQ(loaded.names.size(), 3);
  for (const uint32_t i : {0u, 2u}) {
    EXPECT_EQ(loaded.names[i].name, names[i].name);
    EXPECT_EQ(loaded.names[i].folders, names[i].folders);
    EXPECT_EQ(loaded.names[i].source, names[i].source);
    EXPECT_EQ(loaded.names[i].modified, names[i].modified);
    EXPECT_EQ(loaded.names[i].created, names[i].created);
  }
  EXPECT_EQ(loaded.names[1].name, ".._x_y.jpg");
  EXPECT_EQ(loaded.names[1].folders, QStringList{"_"});

  QByteArray bytes = read(dir.filePath("s.sav"));
  const qsizetype names_at = 256 + 3 * 32;
  const struct {
    const char* what;
    qsizetype at;
    char value;
  } damages[] = {{"name longer than the list", names_at + 24 + 1, '\x7F'},
                 {"unknown source", names_at + 4, '\x09'},
                 {"record number past the records", names_at + 3, '\x01'}};
  for (const auto& d : damages) {
    QByteArray damaged = bytes;
    damaged[d.at] = d.value;
    ASSERT_TRUE(cli_test::write(dir.filePath("bad.sav"), damaged));
    EXPECT_FALSE(scan_file::load(QFile::encodeName(dir.filePath("bad.sav")), &loaded, &why)) << d.what;
    EXPECT_EQ(why, "its list of names is damaged") << d.what;
  }

  const QByteArray long_path = "/" + QByteArray(214, 'd');
  ASSERT_EQ(scan_file::save(file, long_path, info, records, nullptr, &names), 0);
  ASSERT_TRUE(scan_file::load(file, &loaded, &why)) << why.toStdString();
  EXPECT_EQ(loaded.device_path, long_path);
  EXPECT_EQ(loaded.records.size(), 3u);
  EXPECT_TRUE(loaded.names.isEmpty());
}

}  // namespace
