// The FAT32, NTFS and partitioned fixtures put into every container format by the tools that make
// them in the field: behind tovadrin-cli each lists the same rows, finds the same partitions,
// recovers the same bytes and images to the same bytes as its raw image; a broken container fails
// with its reason.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <iostream>
#include <map>

#include "cli_run.h"
#include "test_files.h"

namespace {

using cli_test::cli;

// The containers make_container_images.sh makes of one image (relative to its folder).
const char* const formats[] = {"disk.E01",  "split/disk.E01", "disk.qcow2",
                               "disk.vmdk", "disk.vhd",       "disk.vhdx"};

struct made_s {
  QString dir;      // the made files
  QString skip;     // a tool is missing: the tests skip
  QString failure;  // the script ran and failed: the tests fail with its output
};

made_s run_script(const QString& script, const QStringList& arguments) {
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start("bash", QStringList{QStringLiteral(TOVADRIN_SOURCE_DIR "/tests/fixtures/") + script} + arguments);
  made_s made;
  if (!p.waitForFinished(300000)) return made.failure = script + " did not finish", made;
  const QString log = QString::fromUtf8(p.readAll());
  if (p.exitCode() == 77) return made.skip = log, made;
  if (p.exitCode() != 0) return made.failure = script + " failed: " + log, made;
  return made;
}

QTemporaryDir& work() {
  static QTemporaryDir dir;
  return dir;
}

// The containers of `raw`, made once per process under `name`.
const made_s& containers_of(const QString& raw, const QString& name) {
  static std::map<QString, made_s> made;
  auto it = made.find(name);
  if (it != made.end()) return it->second;
  const QString dir = work().filePath(name);
  made_s result = run_script("make_container_images.sh", {raw, dir});
  if (result.skip.isEmpty() && result.failure.isEmpty()) result.dir = dir;
  return made.emplace(name, result).first->second;
}

QString fat32_image() {
  static const QString image = [] {
    const QString dir = work().filePath("fat");
    const made_s made = run_script("make_fat_images.sh", {dir});
    return made.skip.isEmpty() && made.failure.isEmpty() ? dir + "/fat32.img" : QString();
  }();
  return image;
}

// Every file under `root`, by its path below it.
QMap<QString, QByteArray> tree(const QString& root) {
  QMap<QString, QByteArray> files;
  QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    files[QDir(root).relativeFilePath(path)] = cli_test::read(path);
  }
  return files;
}

#define SKIP_OR_FAIL(made)                                                 \
  do {                                                                     \
    if (!(made).failure.isEmpty()) FAIL() << (made).failure.toStdString(); \
    if ((made).dir.isEmpty()) GTEST_SKIP() << (made).skip.toStdString();   \
  } while (0)

// What the raw image lists and recovers, the containers must list and recover the same.
void expect_same_as_raw(const QString& raw, const made_s& made, const QString& name) {
  const cli_test::run_s listed = cli({"--json", "scan", raw});
  ASSERT_EQ(listed.code, 0) << listed.err.toStdString();
  ASSERT_FALSE(listed.out.isEmpty());
  const QString raw_out = work().filePath(name + "-raw-out");
  const cli_test::run_s written = cli({"--quiet", "recover", raw, "--out", raw_out, "--all"});
  ASSERT_EQ(written.code, 0) << written.err.toStdString();
  const QMap<QString, QByteArray> want = tree(raw_out);
  ASSERT_FALSE(want.isEmpty());
  int n = 0;
  for (const char* format : formats) {
    const QString container = made.dir + "/" + format;
    SCOPED_TRACE(container.toStdString());
    const cli_test::run_s scan = cli({"--json", "scan", container});
    EXPECT_EQ(scan.code, 0) << scan.err.toStdString();
    EXPECT_EQ(scan.out, listed.out);
    const QString out = work().filePath(QString("%1-out-%2").arg(name).arg(n++));
    const cli_test::run_s recover = cli({"--quiet", "recover", container, "--out", out, "--all"});
    EXPECT_EQ(recover.code, 0) << recover.err.toStdString();
    EXPECT_EQ(tree(out), want);
    // Imaging reads the disk inside, byte for byte.
    const cli_test::run_s image = cli({"--quiet", "image", container, out + ".img", "--map", out + ".map"});
    EXPECT_EQ(image.code, 0) << image.err.toStdString();
    EXPECT_TRUE(cli_test::read(out + ".img") == cli_test::read(raw));
  }
}

}  // namespace

TEST(container_images, fat32_lists_and_recovers_as_the_raw_image) {
  const QString raw = fat32_image();
  if (raw.isEmpty()) GTEST_SKIP() << "mkfs.fat, mtools or python3 missing";
  const made_s& made = containers_of(raw, "fat32");
  SKIP_OR_FAIL(made);
  expect_same_as_raw(raw, made, "fat32");
}

// The NTFS engine reads in its helper process, which opens the container itself.
TEST(container_images, ntfs_lists_and_recovers_as_the_raw_image) {
  const QString raw = TOVADRIN_BINARY_DIR "/fixtures/ntfs/ntfs.img";
  if (!QFile::exists(raw)) GTEST_SKIP() << "no NTFS fixture (its set-up needs root, FUSE and ntfs-3g)";
  const made_s& made = containers_of(raw, "ntfs");
  SKIP_OR_FAIL(made);
  expect_same_as_raw(raw, made, "ntfs");
}

// Partitions inside a container: the partition search, IMAGE#N and the deep scan.
TEST(container_images, partitions_and_deep_scan_read_through_the_container) {
  const QString raw = QString::fromStdString(test_files::get().fixture("mbr.img"));
  if (raw.isEmpty()) GTEST_SKIP() << "sfdisk, mkfs.fat or mkntfs not available";
  const made_s& made = containers_of(raw, "mbr");
  SKIP_OR_FAIL(made);
  const cli_test::run_s partitions = cli({"--json", "partitions", raw});
  const cli_test::run_s ntfs = cli({"--json", "scan", raw + "#5"});
  const cli_test::run_s deep = cli({"--json", "--quiet", "scan", raw + "#1", "--deep"});
  ASSERT_EQ(partitions.code, 0) << partitions.err.toStdString();
  ASSERT_EQ(ntfs.code, 0) << ntfs.err.toStdString();
  ASSERT_EQ(deep.code, 0) << deep.err.toStdString();
  for (const char* format : {"disk.qcow2", "split/disk.E01"}) {
    const QString container = made.dir + "/" + format;
    SCOPED_TRACE(container.toStdString());
    EXPECT_EQ(cli({"--json", "partitions", container}).out, partitions.out);
    EXPECT_EQ(cli({"--json", "scan", container + "#5"}).out, ntfs.out);
    EXPECT_EQ(cli({"--json", "--quiet", "scan", container + "#1", "--deep"}).out, deep.out);
  }
}

TEST(container_images, broken_containers_fail_with_their_reason) {
  const QString raw = fat32_image();
  if (raw.isEmpty()) GTEST_SKIP() << "mkfs.fat, mtools or python3 missing";
  const made_s& made = containers_of(raw, "fat32");
  SKIP_OR_FAIL(made);
  const QString dir = work().filePath("broken");
  ASSERT_TRUE(QDir().mkpath(dir + "/split"));
  // A differential QCOW2 whose backing file is gone.
  ASSERT_TRUE(QFile::copy(raw, dir + "/base.img"));
  ASSERT_EQ(QProcess::execute("qemu-img", {"create", "-q", "-f", "qcow2", "-b", "base.img", "-F", "raw",
                                           dir + "/top.qcow2"}),
            0);
  ASSERT_TRUE(QFile::remove(dir + "/base.img"));
  // A split set with a segment missing in the middle, and a single E01 cut off.
  for (const QString& segment : QDir(made.dir + "/split").entryList(QDir::Files)) {
    if (segment != "disk.E03") {
      ASSERT_TRUE(QFile::copy(made.dir + "/split/" + segment, dir + "/split/" + segment));
    }
  }
  ASSERT_TRUE(QFile::copy(made.dir + "/disk.E01", dir + "/cut.E01"));
  ASSERT_TRUE(QFile::resize(dir + "/cut.E01", QFileInfo(dir + "/cut.E01").size() / 2));
  ASSERT_TRUE(QFile::copy(made.dir + "/disk.vhdx", dir + "/cut.vhdx"));
  ASSERT_TRUE(QFile::resize(dir + "/cut.vhdx", QFileInfo(dir + "/cut.vhdx").size() / 2));
  // An encrypted QCOW2. qemu-img times its key derivation by the thread's CPU clock and gives up
  // now and then on a busy machine ("Unable to get accurate CPU usage"): try again, and leave the
  // case out, saying so, only when it never works.
  bool locked_made = false;
  for (int attempt = 0; attempt < 3 && !locked_made; ++attempt)
    locked_made =
        QProcess::execute("qemu-img",
                          {"create", "-q", "-f", "qcow2", "--object", "secret,id=s,data=pw", "-o",
                           "encrypt.format=luks,encrypt.key-secret=s", dir + "/locked.qcow2", "8M"}) == 0;
  if (!locked_made) std::cerr << "qemu-img could not make an encrypted QCOW2: that case is left out\n";
  const struct {
    const char* file;
    const char* reason;
  } cases[] = {
      {"top.qcow2", "its backing file base.img is missing"},
      {"split/disk.E01", "the E01 set is incomplete or truncated"},
      {"cut.E01", "the E01 set is incomplete or truncated"},
      {"cut.vhdx", "truncated or damaged"},
      {"locked.qcow2", "encrypted"},
  };
  for (const auto& c : cases) {
    if (!locked_made && QString(c.file) == "locked.qcow2") continue;
    const QString path = dir + "/" + c.file;
    SCOPED_TRACE(path.toStdString());
    for (const char* command : {"scan", "volumes"}) {
      const cli_test::run_s r = cli({command, path});
      EXPECT_EQ(r.code, 1) << r.out.toStdString();
      EXPECT_TRUE(r.err.contains(path)) << r.err.toStdString();
      EXPECT_TRUE(r.err.contains(c.reason)) << r.err.toStdString();
      EXPECT_TRUE(r.out.isEmpty() || QString(command) == "volumes") << r.out.toStdString();
    }
  }
}

TEST(container_images, verify_checks_the_stored_checksums) {
  const QString raw = fat32_image();
  if (raw.isEmpty()) GTEST_SKIP() << "mkfs.fat, mtools or python3 missing";
  const made_s& made = containers_of(raw, "fat32");
  SKIP_OR_FAIL(made);
  for (const char* sound : {"disk.E01", "split/disk.E01"}) {
    const cli_test::run_s r = cli({"verify", made.dir + "/" + sound});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("MD5 stored")) << r.out.toStdString();
    EXPECT_FALSE(r.out.contains("NOT")) << r.out.toStdString();
    EXPECT_TRUE(r.out.trimmed().endsWith("verified")) << r.out.toStdString();
  }
  // One byte changed in the middle of the stored data: a chunk or the whole no longer matches.
  QByteArray bytes = cli_test::read(made.dir + "/split/disk.E02");
  ASSERT_GT(bytes.size(), 4096);
  bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x40);
  QDir().mkpath(work().filePath("damaged"));
  for (const QString& segment : QDir(made.dir + "/split").entryList(QDir::Files))
    QFile::copy(made.dir + "/split/" + segment, work().filePath("damaged/" + segment));
  ASSERT_TRUE(cli_test::write(work().filePath("damaged/disk.E02"), bytes));
  const cli_test::run_s bad = cli({"--json", "verify", work().filePath("damaged/disk.E01")});
  EXPECT_EQ(bad.code, 1);
  EXPECT_TRUE(bad.out.contains("\"verified\":false")) << bad.out.toStdString();
  EXPECT_TRUE(bad.err.contains("damaged")) << bad.err.toStdString();
  // Other containers store nothing to check by.
  const cli_test::run_s qcow = cli({"verify", made.dir + "/disk.qcow2"});
  EXPECT_EQ(qcow.code, 1);
  EXPECT_TRUE(qcow.err.contains("only E01 images")) << qcow.err.toStdString();
}
