#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "engines/fat/fat_recovery_c.h"
#include "fat_engine_run.h"
#include "fat_fixture.h"

// Every third-party disk image, FAT or not, damaged or not: the scan must end with a table, and
// the images whose deleted files are known must give them.

namespace {

const QString third_party = QStringLiteral(TOVADRIN_TESTDATA "/third_party");

// The image expanded into `dir` (.gz, .bz2 and xxd dumps); the path itself when stored plain.
QString expand(const QString& path, const QTemporaryDir& dir) {
  const QString out = dir.filePath("image");
  QFile::remove(out);
  QString command;
  if (path.endsWith(".gz"))
    command = "gzip -dc '%1' > '%2'";
  else if (path.endsWith(".bz2"))
    command = "bzip2 -dc '%1' > '%2'";
  else if (path.endsWith(".xxd"))
    command = "xxd -r '%1' '%2'";
  else
    return path;
  return run_shell(command.arg(path, out)) == 0 ? out : QString();
}

struct summary_s {
  int deleted_files = 0, deleted_directories = 0;
  bool failed = false;
};

// Scans the whole image and, behind a partition table, each primary partition; writes every
// recorded file out (a file claiming 4 GiB stops at the end of the volume).
std::vector<summary_s> scan_image(const QString& image) {
  std::vector<fat_location_s> places = {{}};
  QFile f(image);
  if (f.open(QIODevice::ReadOnly)) {
    const QByteArray s0 = f.read(512);
    if (s0.size() == 512 && uint8_t(s0[510]) == 0x55 && uint8_t(s0[511]) == 0xAA)
      for (int i = 0; i < 4; ++i) {
        const auto* p = reinterpret_cast<const uint8_t*>(s0.constData()) + 446 + 16 * i;
        const uint32_t start = p[8] | p[9] << 8 | p[10] << 16 | uint32_t(p[11]) << 24;
        if (p[4] != 0 && start != 0) places.push_back({uint8_t(i + 1), start});
      }
  }
  std::vector<summary_s> out;
  image_source_c source(image);
  QTemporaryDir written;
  for (const fat_location_s& where : places) {
    fat_recovery_c engine;
    run_scan(engine, &source, where);
    EXPECT_TRUE(engine.entries.contains(0));
    summary_s s;
    s.failed = engine.failure().failed();
    for (const fat_entry_s& e : engine.entries) {
      if (!(e.attributes & 0x10)) {
        ++s.deleted_files;
        const QString target = written.filePath("file");
        EXPECT_EQ(engine.recover_file(e.start_cluster, target), 0);
        EXPECT_LE(QFileInfo(target).size(), QFileInfo(image).size());
      } else if (e.attributes & 0x40) {
        ++s.deleted_directories;
      }
    }
    out.push_back(s);
  }
  return out;
}

}  // namespace

TEST(FatThirdParty, EveryImageEndsWithATable) {
  if (!QFileInfo(third_party).isDir())
    GTEST_SKIP() << "no third-party images at " << third_party.toStdString();
  use_utc();
  QTemporaryDir dir;
  std::map<QString, summary_s> whole;  // relative path -> the whole-image scan
  QDirIterator it(third_party, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    if (path.endsWith(".md") || path.endsWith(".txt") || path.endsWith(".json")) continue;
    const QString image = expand(path, dir);
    ASSERT_FALSE(image.isEmpty()) << path.toStdString();
    SCOPED_TRACE(path.toStdString());
    whole[path.mid(third_party.size() + 1)] = scan_image(image).front();
  }
  // Known contents (see SOURCES.md), counted by distinct start cluster: empty files have none,
  // and the floppy's deleted kernels share theirs. Then volumes not readable with 512-byte sectors.
  const struct {
    const char* image;
    int deleted_files, deleted_directories;
  } known[] = {
      {"fatcat/deleted.img.gz", 1, 1},
      {"dfir_ntfs/fat_deleted_dir.raw.gz", 0, 1},
      {"rust-fatfs/floppy.img", 4, 1},
  };
  for (const auto& k : known) {
    ASSERT_TRUE(whole.count(k.image)) << k.image;
    EXPECT_GE(whole[k.image].deleted_files, k.deleted_files) << k.image;
    EXPECT_GE(whole[k.image].deleted_directories, k.deleted_directories) << k.image;
  }
  for (const char* unreadable : {"dfir_ntfs/fat_unusual_cluster.raw.gz", "dissect.fat/disk3.img"})
    EXPECT_TRUE(whole[unreadable].failed) << unreadable;
  for (const char* readable : {"dfir_ntfs/fat32_loop.raw.gz", "fatcat/directory-loop.img.gz",
                               "fatcat/infinite-file.img.gz", "dosfstools/check-circular_chain.xxd"})
    EXPECT_FALSE(whole[readable].failed) << readable;
}
