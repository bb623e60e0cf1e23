/*
 * Tests write_partition_table and preview_partition_table on image files. A write saves the old
 * sector 0 to a backup file and writes a sector from build_mbr_sector using the drive's own
 * geometry. It then tells written, unchanged, refused and failed outcomes apart. Injected device
 * faults separate a failed write, a lost write and a busy kernel. A GPT disk, or a valid table the
 * finds would shrink, is left alone unless replacement is asked for.
 */
#include "partition/partition_table_writer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <cerrno>
#include <cstring>

#include "../text/temp_cwd.h"
#include "devices/drive_item.h"
#include "english_texts.h"
#include "partition/boot_code.h"
#include "partition/mbr_sector.h"
#include "partition/partition_item.h"
#include "platform/device_faults.h"
#include "synthetic_disk.h"

namespace {

partition_item_s fat32(uint64_t start, uint64_t end) { return {"FAT32", 12, start, end, {}}; }

// item.geometry points at this object's own geometry member, so the item is usable only while its
// test_drive lives.
struct test_drive {
  explicit test_drive(const synthetic_disk& disk, uint32_t bytes_per_sector = 512) {
    // Not the 255/63 a writer falls back on, so a writer that ignored the drive's geometry shows.
    geometry.tracks_per_cylinder = 64;
    geometry.sectors_per_track = 32;
    geometry.bytes_per_sector = bytes_per_sector;
    item.path = disk.path();
    item.size = uint64_t(QFileInfo(disk.path()).size());
    item.geometry = &geometry;
  }
  disk_geometry_s geometry;
  drive_item_s item;
};

// Holds signature bytes at 440 and an old type 0x83 in the first entry. Bytes 510-511 stay zero.
QByteArray old_sector0() {
  QByteArray sector(512, '\0');
  sector.replace(440, 4, "\x12\x34\x56\x78");
  sector[446 + 4] = 0x83;  // an old entry that must not survive
  return sector;
}

QByteArray file_bytes(const QString& path) {
  QFile file(path);
  file.open(QIODevice::ReadOnly);
  return file.readAll();
}

}  // namespace

TEST(PartitionTableWriter, WritesVerifiesAndKeepsABackup) {
  temp_cwd home;
  english_texts english;
  synthetic_disk disk(10000);
  disk.put(0, old_sector0().constData(), 512);
  test_drive drive(disk);
  const QList<partition_item_s> finds = {fat32(2048, 4095), fat32(4096, 8191)};

  // Called without a backup path, so the backup goes to a file under the config folder of the
  // temporary home.
  const rewrite_result_s first = write_partition_table(drive.item, finds);
  ASSERT_EQ(first.status, rewrite_status_e::written) << first.detail.toStdString();
  EXPECT_TRUE(first.backup_path.startsWith(home.path() + "/config/Tovadrin/mbr-backup-disk.img-"));
  EXPECT_EQ(file_bytes(first.backup_path), old_sector0());

  const QByteArray written = disk.read(0);
  sector_bytes_t expected_old;
  std::memcpy(expected_old.data(), old_sector0().constData(), 512);
  // The expected sector is built from the same old sector and the drive's 64/32 geometry, so any
  // other geometry would make the bytes differ.
  const sector_bytes_t expected = build_mbr_sector(expected_old, finds, {64, 32});
  EXPECT_EQ(written, QByteArray(reinterpret_cast<const char*>(expected.data()), 512));
  EXPECT_EQ(disk.read(1, 9999), QByteArray(9999 * 512, '\0'));  // no other sector touched

  // A second repair finds its own table valid and unchanged: nothing is written, no backup kept.
  const rewrite_result_s second = write_partition_table(drive.item, finds);
  EXPECT_EQ(second.status, rewrite_status_e::unchanged);
  EXPECT_TRUE(second.backup_path.isEmpty());
  // Only the first call left a backup file.
  EXPECT_EQ(QDir(home.path() + "/config/Tovadrin").entryList(QDir::Files).size(), 1);
  EXPECT_EQ(disk.read(0), written);
}

TEST(PartitionTableWriter, RefusalsLeaveTheDriveUntouched) {
  temp_cwd home;
  synthetic_disk disk(10000);
  disk.put(0, old_sector0().constData(), 512);
  const QString taken = home.path() + "/taken.bin";
  // An existing file at the backup path must block the write and must not be overwritten.
  home.write("taken.bin", "keep me");
  const QList<partition_item_s> one = {fat32(2048, 4095)};
  const struct {
    const char* name;
    QList<partition_item_s> finds;
    uint32_t bytes_per_sector;
    QString backup;
    rewrite_status_e status;
  } cases[] = {
      {"no find", {}, 512, {}, rewrite_status_e::nothing_found},
      {"start past 32 bits", {fat32(1ull << 32, (1ull << 32) + 5)}, 512, {}, rewrite_status_e::too_large},
      {"4096-byte sectors", one, 4096, {}, rewrite_status_e::sector_size},
      {"backup file exists", one, 512, taken, rewrite_status_e::backup_failed},
      {"backup folder missing", one, 512, home.path() + "/no/such/dir/b.bin",
       rewrite_status_e::backup_failed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test_drive drive(disk, c.bytes_per_sector);
    // The third argument is the backup path. Each refusal must come before any write to sector 0.
    EXPECT_EQ(write_partition_table(drive.item, c.finds, c.backup).status, c.status);
    EXPECT_EQ(disk.read(0), old_sector0());
  }
  EXPECT_EQ(file_bytes(taken), "keep me");

  // A drive whose path cannot be opened.
  drive_item_s missing;
  missing.path = disk.path() + ".absent";
  EXPECT_EQ(write_partition_table(missing, one).status, rewrite_status_e::open_failed);
}

// A write that fails, one the drive loses (the sector reads back as it was) and a kernel that
// keeps the old table: each told as it is, after the old sector was saved.
TEST(PartitionTableWriter, AFailedWriteAFailedReadBackAndABusyKernelAreToldApart) {
  temp_cwd home;
  synthetic_disk disk(10000);
  const QList<partition_item_s> finds = {fat32(2048, 4095)};
  const struct {
    const char* name;
    int write_error;
    bool writes_lost;
    int reread_error;
    rewrite_status_e status;
    bool changed;  // sector 0 holds the new table afterwards
  } cases[] = {
      {"the write fails", EIO, false, 0, rewrite_status_e::write_failed, false},
      {"the write is lost", 0, true, 0, rewrite_status_e::verify_failed, false},
      {"the table is in use", 0, false, EBUSY, rewrite_status_e::reread_busy, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Sector 0 is reset per case because the reread_busy case leaves the new table on disk.
    disk.put(0, old_sector0().constData(), 512);
    platform::device_faults_s faults;
    faults.write_error = c.write_error;
    faults.writes_lost = c.writes_lost;
    faults.reread_error = c.reread_error;
    // Every device opened during the call gets these faults. The factory is cleared right after
    // the call, so no later case or test sees them.
    platform::set_device_faults_factory([faults](const std::string&) { return faults; });
    test_drive drive(disk);
    const rewrite_result_s result = write_partition_table(drive.item, finds);
    platform::set_device_faults_factory({});
    EXPECT_EQ(result.status, c.status) << result.detail.toStdString();
    // Only the busy-kernel case counts as written: the table reached the disk, but the kernel kept
    // the old one.
    EXPECT_EQ(result.written(), c.status == rewrite_status_e::reread_busy);
    // The backup was saved in every case, before the fault struck.
    EXPECT_EQ(file_bytes(result.backup_path), old_sector0());
    EXPECT_EQ(disk.read(0) != old_sector0(), c.changed);
  }
}

TEST(PartitionTableWriter, RefusesAGptDisk) {
  // The test needs the external partitioning tool to lay out a real GPT and is skipped without it.
  if (QStandardPaths::findExecutable("sfdisk", {"/usr/sbin", "/sbin", "/usr/bin"}).isEmpty())
    GTEST_SKIP() << "sfdisk is not installed";
  temp_cwd home;
  synthetic_disk disk(20000);
  QProcess sfdisk;
  // The tool writes a GPT with one partition into the image without asking the kernel to reread.
  sfdisk.start("sfdisk", {"-q", "--no-reread", "--no-tell-kernel", disk.path()});
  sfdisk.write("label: gpt\nstart=2048, size=4096\n");
  sfdisk.closeWriteChannel();
  ASSERT_TRUE(sfdisk.waitForFinished()) << "sfdisk did not run";
  // Sectors 0 and 1 as the tool left them.
  const QByteArray before = disk.read(0, 2);
  test_drive drive(disk);
  EXPECT_EQ(write_partition_table(drive.item, {fat32(2048, 6143)}).status, rewrite_status_e::gpt);
  EXPECT_EQ(disk.read(0, 2), before);

  // Either sign makes it a GPT disk, whose repair is the GPT's: the protective entry, or a sound
  // header at sector 1.
  sector_bytes_t sector0, sector1;
  std::memcpy(sector0.data(), before.constData(), 512);
  std::memcpy(sector1.data(), before.constData() + 512, 512);
  EXPECT_TRUE(is_gpt_disk(sector0, sector1));
  // Flipping byte 40 breaks the header at sector 1; the protective entry alone still marks the
  // disk as GPT.
  sector1[40] ^= 1;
  EXPECT_TRUE(is_gpt_disk(sector0, sector1));
  // A zeroed sector 0 has no protective entry. The disk then counts as GPT only while the header
  // is sound again.
  sector_bytes_t no_mbr{};
  EXPECT_FALSE(is_gpt_disk(no_mbr, sector1));
  sector1[40] ^= 1;
  EXPECT_TRUE(is_gpt_disk(no_mbr, sector1));
}

// A valid table the finds would change (here: an entry they lack) is kept unless its replacement
// is asked for; finds past the end or overlapping are never written.
TEST(PartitionTableWriter, NeverReplacesAValidTableByLess) {
  temp_cwd home;
  english_texts english;
  synthetic_disk disk(10000);
  // The table has three entries of 2048 sectors each: 0x0C at 2048, 0x07 at 4096 and 0x83 at 6144,
  // plus the 0x55AA signature.
  QByteArray table(512, '\0');
  const struct {
    int k;
    uint8_t type;
    uint32_t start, count;
  } entries[] = {{0, 0x0C, 2048, 2048}, {1, 0x07, 4096, 2048}, {2, 0x83, 6144, 2048}};
  for (const auto& e : entries) {
    table[446 + 16 * e.k + 4] = char(e.type);
    for (int i = 0; i < 4; ++i) {
      table[446 + 16 * e.k + 8 + i] = char(e.start >> (8 * i));
      table[446 + 16 * e.k + 12 + i] = char(e.count >> (8 * i));
    }
  }
  table[510] = char(0x55);
  table[511] = char(0xAA);
  disk.put(0, table.constData(), 512);
  test_drive drive(disk);
  // The first two finds match entries 1 and 2. The third, 5000-20000, runs past the 10000-sector
  // disk, so entry 3 would have no replacement.
  const QList<partition_item_s> finds = {fat32(2048, 4095), {"NTFS", 7, 4096, 6143, {}}, fat32(5000, 20000)};

  const table_preview_s preview = preview_partition_table(drive.item, finds);
  EXPECT_TRUE(preview.error.isEmpty());
  EXPECT_TRUE(preview.table_valid);
  // The one change is entry 3 with no entry after it, meaning it would be removed.
  ASSERT_EQ(preview.changes.size(), 1);
  EXPECT_EQ(preview.changes[0].number, 3);
  EXPECT_FALSE(preview.changes[0].after);
  EXPECT_EQ(preview.plan[2].skip, skip_reason_e::past_end);

  const rewrite_result_s refused = write_partition_table(drive.item, finds);
  EXPECT_EQ(refused.status, rewrite_status_e::valid_table);
  EXPECT_EQ(refused.detail, "Entry 3 is removed: type 0x83, sectors 6144-8191");
  EXPECT_EQ(disk.read(0), table);

  // The fourth argument asks for the valid table to be replaced despite the loss.
  const rewrite_result_s replaced = write_partition_table(drive.item, finds, {}, true);
  ASSERT_EQ(replaced.status, rewrite_status_e::written);
  const QByteArray written = disk.read(0);
  // Entries 1 and 2 are written back identically; entry 3's slot is cleared.
  EXPECT_EQ(written.mid(446, 32), table.mid(446, 32));  // the kept entries, byte for byte
  EXPECT_EQ(written.mid(446 + 4, 1), QByteArray("\x0C"));
  EXPECT_EQ(written.mid(462 + 4, 1), QByteArray("\x07"));
  EXPECT_EQ(written.mid(478, 16), QByteArray(16, '\0'));  // the find past the end is left out

  // Only overlapping finds: nothing can be written, and nothing is.
  EXPECT_EQ(write_partition_table(drive.item, {fat32(2048, 5000), fat32(4096, 6143)}, {}, true).status,
            rewrite_status_e::nothing_found);
  // The refusal must leave sector 0 as the replacement wrote it.
  EXPECT_EQ(disk.read(0), written);
}
