// The boot-sector repair's choice of a backup, over volumes made by mkfs.fat and mkfs.exfat whose
// main boot area is zeroed and whose backup is patched.
#include "partition/boot_sector_repair.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <functional>

#include "devices/drive_item.h"
#include "fixture_script.h"
#include "platform/backup_boot.h"

namespace {

QByteArray read_all(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void put_le(QByteArray& image, qsizetype at, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) image[at + i] = char(uint8_t(value >> (8 * i)));
}

// The exFAT backup region at sector 12 gets its checksum sector again after a change.
void seal_exfat_backup(QByteArray& image) {
  const auto* region = reinterpret_cast<const uint8_t*>(image.constData()) + 12 * 512;
  const uint32_t sum = platform::exfat_region_checksum(region, 512);
  for (int i = 0; i < 512; i += 4) put_le(image, 23 * 512 + i, sum, 4);
}

}  // namespace

// A backup that passes its own checks but cannot be the volume's boot area is refused with the
// reason, and nothing is written: a FAT32 copy naming no information sector within its reserved
// sectors, an exFAT copy whose cluster heap starts past the end of the volume. The copies as the
// tools made them are written.
TEST(BootSectorRepair, RefusesABackupThatCannotBeTheVolumes) {
  QTemporaryDir dir;
  const QString fat32 = dir.filePath("fat32.img"), exfat = dir.filePath("exfat.img");
  for (const auto& [path, size] : {std::pair{fat32, 64 << 20}, std::pair{exfat, 1 << 20}}) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.resize(size));
  }
  for (const fixture_run_s& run : {run_fixture("mkfs.fat", {"-F", "32", "-s", "1", fat32}),
                                   run_fixture("mkfs.exfat", {"-b", "4K", "-c", "2048", exfat})}) {
    if (run.state == fixture_run_s::skipped) GTEST_SKIP() << run.log.toStdString();
    ASSERT_TRUE(run.ok()) << run.log.toStdString();
  }
  const struct {
    const char* what;
    QString image;
    std::function<void(QByteArray&)> patch;  // of the backup
    const char* refused;                     // a part of the reason; null: written
  } cases[] = {
      {"FAT32 as made", fat32, [](QByteArray&) {}, nullptr},
      {"FAT32 information sector 0", fat32, [](QByteArray& d) { put_le(d, 6 * 512 + 48, 0, 2); },
       "names sector 0 as the information sector"},
      {"FAT32 information sector 0xFFFF", fat32, [](QByteArray& d) { put_le(d, 6 * 512 + 48, 0xFFFF, 2); },
       "names sector 65535 as the information sector"},
      {"FAT32 information sector the backup's own", fat32,
       [](QByteArray& d) { put_le(d, 6 * 512 + 48, 6, 2); }, "names sector 6 as the information sector"},
      {"exFAT as made", exfat, [](QByteArray&) {}, nullptr},
      {"exFAT cluster heap past the end", exfat,
       [](QByteArray& d) {
         put_le(d, 12 * 512 + 88, 2048 + 8, 4);
         seal_exfat_backup(d);
       },
       "its cluster heap starts past the end of the volume"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QByteArray image = read_all(c.image);
    ASSERT_FALSE(image.isEmpty());
    const bool is_exfat = c.image == exfat;
    const int main_bytes = (is_exfat ? 12 : 1) * 512, backup_at = (is_exfat ? 12 : 6) * 512;
    image.replace(0, main_bytes, QByteArray(main_bytes, 0));
    c.patch(image);
    const QString work = dir.filePath("work.img"), saved = dir.filePath("saved.bin");
    QFile::remove(work);
    QFile::remove(saved);
    {
      QFile f(work);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      ASSERT_EQ(f.write(image), image.size());
    }
    drive_item_s drive;
    drive.path = work;
    const rewrite_result_s r = repair_boot_sector_at(drive, 0, uint64_t(image.size()) / 512, saved);
    if (!c.refused) {
      EXPECT_EQ(r.status, rewrite_status_e::written) << r.detail.toStdString();
      EXPECT_EQ(read_all(work).left(main_bytes), image.mid(backup_at, main_bytes));
      continue;
    }
    EXPECT_EQ(r.status, rewrite_status_e::no_backup);
    EXPECT_TRUE(r.detail.contains("implausible") && r.detail.contains(c.refused)) << r.detail.toStdString();
    EXPECT_EQ(read_all(work), image) << "nothing is written";
    EXPECT_FALSE(QFile::exists(saved));
  }
}
