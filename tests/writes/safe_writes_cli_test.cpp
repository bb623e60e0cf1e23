// tovadrin-cli's writes over hostile and ordinary inputs: outputs that name the source or each
// other, full disks, maps and scan files that do not fit what they describe.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "cli_run.h"
#include "engines/raw/scan_file.h"
#include "test_files.h"

namespace {

using cli_test::cli;
using cli_test::read;
using cli_test::run_s;

void write(const QString& path, const QByteArray& bytes) { ASSERT_TRUE(cli_test::write(path, bytes)); }

class SafeWrites : public ::testing::Test {
 protected:
  void SetUp() override {
    // 1 MiB of noise with three PNGs in it, as a deep scan's source.
    QByteArray bytes(1 << 20, '\0');
    for (int i = 0; i < bytes.size(); ++i) bytes[i] = char((i * 2654435761u) >> 24);
    const QByteArray png = QByteArray::fromStdString(test_files::png(4, 2000));
    for (const int at : {4096, 65536, 300032}) bytes.replace(at, png.size(), png);
    image = dir.filePath("src.img");
    write(image, bytes);
    original = bytes;
  }
  QString path(const QString& name) const { return dir.filePath(name); }

  QTemporaryDir dir;
  QString image;
  QByteArray original;
};

}  // namespace

// An output that is the source under any name, or another output of the same command, is refused
// before anything is read or written.
TEST_F(SafeWrites, OutputsThatAreTheSourceOrEachOtherAreRefused) {
  ASSERT_TRUE(QFile::link(image, path("link.img")));
  ASSERT_EQ(::link(QFile::encodeName(image).constData(), QFile::encodeName(path("hard.img")).constData()), 0);
  const struct {
    QStringList args;
    const char* says;
  } cases[] = {
      {{"scan", image, "--deep", "--save-scan", image}, "which is being read"},
      {{"scan", image, "--deep", "--csv", image}, "which is being read"},
      {{"scan", image, "--deep", "--csv", path("link.img")}, "which is being read"},
      {{"scan", image, "--deep", "--save-scan", path("hard.img")}, "which is being read"},
      {{"scan", image, "--deep", "--csv", path("a.out"), "--save-scan", path("./a.out")}, "same file"},
      {{"recover", image, "--deep", "--all", "--out", path("o"), "--save-scan", image},
       "which is being read"},
      {{"image", image, path("same.img"), "--map", path("same.img")}, "same file"},
      {{"image", image, path("link.img"), "--map", path("x.map")}, "which is being read"},
      {{"repair-mbr", image, "--yes", "--backup", path("hard.img")}, "which is being read"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    const run_s r = cli(c.args);
    EXPECT_EQ(r.code, 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(c.says)) << r.err.toStdString();
    EXPECT_EQ(read(image), original) << "the source is unchanged";
    EXPECT_FALSE(QFile::exists(path("same.img")));
    EXPECT_FALSE(QFile::exists(path("a.out")));
  }
}

// A scan file, a list and a continued scan file that cannot be written whole leave the file that
// was there as it was, and the command fails with the system's reason.
TEST_F(SafeWrites, AFullDiskKeepsTheOldFileAndSaysWhy) {
  const QString sav = path("s.sav"), csv = path("list.csv");
  ASSERT_EQ(cli({"scan", image, "--deep", "--save-scan", sav, "--csv", csv}).code, 0);
  const QByteArray old_sav = read(sav), old_csv = read(csv);
  ASSERT_GT(old_sav.size(), 256);
  // A continued scan rewrites its own file: set it back to half-way first.
  scan_file::contents_s half;
  ASSERT_TRUE(scan_file::load(QFile::encodeName(sav), &half));
  half.info.finished = false;
  half.info.position = 131072;
  ASSERT_EQ(scan_file::save(QFile::encodeName(path("half.sav")), half.device_path, half.info, half.records),
            0);
  const QByteArray old_half = read(path("half.sav"));
  const struct {
    QStringList args;
    QString file;
    QByteArray before;
  } cases[] = {
      {{"scan", image, "--deep", "--save-scan", sav}, sav, old_sav},
      {{"scan", image, "--deep", "--csv", csv}, csv, old_csv},
      {{"scan", image, "--deep", "--continue", path("half.sav")}, path("half.sav"), old_half},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    const run_s r = cli(c.args, 0);
    EXPECT_EQ(r.code, 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("File too large")) << r.err.toStdString();
    EXPECT_EQ(read(c.file), c.before);
  }
  EXPECT_EQ(QDir(dir.path()).entryList({"*partial*"}, QDir::Files), QStringList{});
}

// A map that says everything was copied, over an image that holds nothing, is not trusted.
TEST_F(SafeWrites, AMapIsCheckedAgainstItsImage) {
  write(path("z.img"), {});
  write(path("z.map"), QString("# m\n0x0 +\n0x0 0x%1 +\n").arg(original.size(), 0, 16).toLatin1());
  const run_s r = cli({"image", image, path("z.img"), "--map", path("z.map")});
  EXPECT_EQ(r.code, 0) << r.err.toStdString();
  EXPECT_TRUE(r.err.contains("read again")) << r.err.toStdString();
  EXPECT_EQ(read(path("z.img")), original);
}

// Continuing a scan file whose position was set back lists each file once.
TEST_F(SafeWrites, ContinuingFromAnEarlierPositionListsEachFileOnce) {
  const QString sav = path("done.sav");
  const run_s first = cli({"--json", "scan", image, "--deep", "--save-scan", sav});
  ASSERT_EQ(first.code, 0) << first.err.toStdString();
  scan_file::contents_s saved;
  ASSERT_TRUE(scan_file::load(QFile::encodeName(sav), &saved));
  ASSERT_EQ(saved.records.size(), 3u);
  saved.info.finished = false;
  saved.info.position = 0;
  for (const bool json : {false, true}) {
    // The continued scan keeps its file up to date: set it back before each run.
    ASSERT_EQ(
        scan_file::save(QFile::encodeName(path("pos0.sav")), saved.device_path, saved.info, saved.records),
        0);
    QStringList args{"scan", image, "--deep", "--continue", path("pos0.sav")};
    if (json) args.prepend("--json");
    const run_s again = cli(args);
    ASSERT_EQ(again.code, 0) << again.err.toStdString();
    EXPECT_EQ(again.out.count("/png/0"), 3) << again.out.toStdString();  // one path per file
  }
}

// A scan file naming a volume that is not here is refused before its records are read: its
// records here are invalid, so reading them first would give another reason.
TEST_F(SafeWrites, AScanFileForAMissingVolumeIsRefusedFirst) {
  QByteArray crafted(256, '\0');
  crafted.replace(0, 16, "/nonexistent.img");
  crafted += QByteArray(32 * 100000, '\0');  // records of size 0
  write(path("big.sav"), crafted);
  const run_s r = cli({"resume", path("big.sav")});
  EXPECT_EQ(r.code, 1);
  EXPECT_TRUE(r.err.contains("/nonexistent.img, which is not here")) << r.err.toStdString();
}

TEST_F(SafeWrites, ADateWithASignIsNotADate) {
  const run_s r = cli({"scan", image, "--deep", "--since", "-2024-01-01"});
  EXPECT_EQ(r.code, 2) << r.err.toStdString();
  EXPECT_TRUE(r.err.contains("is not a date")) << r.err.toStdString();
}
