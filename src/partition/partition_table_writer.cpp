#include "partition/partition_table_writer.h"

#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "devices/drive_item.h"
#include "partition/mbr_sector.h"
#include "partition/partition_item.h"
#include "platform/device.h"
#include "platform/disk_usage.h"
#include "platform/paths.h"

namespace {

constexpr size_t io_align = 4096;  // unbuffered I/O wants aligned buffers

struct aligned_free {
  void operator()(uint8_t* p) const { std::free(p); }
};
using aligned_buffer = std::unique_ptr<uint8_t, aligned_free>;

QString system_error() { return QString::fromLocal8Bit(std::strerror(errno)); }

rewrite_result_s result(rewrite_status_e status, const QString& detail = {}, const QString& backup = {}) {
  return {status, backup, detail};
}

// Saves `sector` to a new file; never replaces an existing one.
bool save_backup(const QString& path, const sector_bytes_t& sector, QString* detail) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
    *detail = path + ": " + file.errorString();
    return false;
  }
  bool ok = file.write(reinterpret_cast<const char*>(sector.data()), sector.size()) == 512 && file.flush() &&
            fsync(file.handle()) == 0;
  if (!ok) *detail = path + ": " + file.errorString();
  file.close();
  // Only a backup that reads back equal counts as kept.
  if (ok) {
    QFile check(path);
    ok =
        check.open(QIODevice::ReadOnly) &&
        check.readAll() == QByteArray(reinterpret_cast<const char*>(sector.data()), qsizetype(sector.size()));
    if (!ok) *detail = path + ": the backup does not read back as written";
  }
  if (!ok) QFile::remove(path);
  return ok;
}

// Sector 0 and, for the GPT check, sector 1 (a one-sector drive has none: zeros).
bool read_first_sectors(platform::device& device, uint8_t* io, sector_bytes_t& sector0,
                        sector_bytes_t& sector1) {
  std::memset(io, 0, io_align);
  if (device.read(0, io, 1024) < 512) return false;
  std::memcpy(sector0.data(), io, 512);
  std::memcpy(sector1.data(), io + 512, 512);
  return true;
}

aligned_buffer io_buffer() {
  return aligned_buffer(static_cast<uint8_t*>(std::aligned_alloc(io_align, io_align)));
}

// A backup file in the settings folder that does not exist yet.
QString new_backup_path(const QString& drive_path) {
  const QString folder = QString::fromStdString(platform::config_dir());
  platform::make_dirs(folder.toStdString());
  const QString name = default_backup_name(drive_path);
  QString path = folder + "/" + name;
  for (int n = 2; QFileInfo::exists(path); ++n)
    path = folder + "/" + name.chopped(4) + QString("-%1.bin").arg(n);
  return path;
}

}  // namespace

QString default_backup_name(const QString& drive_path) {
  QString drive = QFileInfo(drive_path).fileName();
  for (QChar& c : drive) {
    if (!c.isLetterOrNumber() && c != '.' && c != '-' && c != '_') c = '_';
  }
  return QString("mbr-backup-%1-%2.bin").arg(drive, QDateTime::currentDateTime().toString("yyyyMMdd-HHmmss"));
}

QString describe_entries(const QList<mbr_entry_s>& entries) {
  QStringList lines;
  for (const mbr_entry_s& e : entries) {
    lines << QString("entry %1: type 0x%2, sectors %3-%4")
                 .arg(e.number)
                 .arg(e.type, 2, 16, QChar('0'))
                 .arg(e.start)
                 .arg(uint64_t(e.start) + e.sectors - 1);
  }
  return lines.join('\n');
}

table_preview_s preview_partition_table(const drive_item_s& drive, const QList<partition_item_s>& finds) {
  table_preview_s preview;
  std::string error;
  auto device = platform::device::open(drive.path.toStdString(), platform::open_mode::read_only, &error);
  aligned_buffer io = io_buffer();
  sector_bytes_t sector0, sector1;
  if (!device || !io || !read_first_sectors(*device, io.get(), sector0, sector1)) {
    preview.error = device ? drive.path + ": " + system_error() : QString::fromStdString(error);
    return preview;
  }
  const uint64_t disk_sectors = device->size() / 512;
  preview.plan = plan_partition_table(finds, disk_sectors);
  preview.dropped = dropped_entries(valid_table_entries(sector0, disk_sectors), planned_finds(preview.plan));
  return preview;
}

rewrite_result_s write_partition_table(const drive_item_s& drive, const QList<partition_item_s>& finds,
                                       const QString& backup_path, bool replace_valid) {
  using st = rewrite_status_e;
  if (finds.isEmpty()) return result(st::nothing_found);
  if (drive.geometry && drive.geometry->bytes_per_sector && drive.geometry->bytes_per_sector != 512)
    return result(st::sector_size);
  const std::string path = drive.path.toStdString();
  const std::string busy = platform::busy_part_of(path);
  if (!busy.empty()) return result(st::mounted, QString::fromStdString(busy));

  std::string error;
  auto device = platform::device::open(path, platform::open_mode::read_write, &error);
  if (!device) return result(st::open_failed, QString::fromStdString(error));
  if (device->sector_size() != 512) return result(st::sector_size);
  device->set_direct_io(true);
  aligned_buffer io = io_buffer();
  if (!io) return result(st::open_failed, "out of memory");
  sector_bytes_t old_sector, sector1;
  if (!read_first_sectors(*device, io.get(), old_sector, sector1))
    return result(st::open_failed, drive.path + ": " + system_error());
  if (is_gpt_disk(old_sector, sector1)) return result(st::gpt);

  const uint64_t disk_sectors = device->size() / 512;
  const QList<planned_find_s> plan = plan_partition_table(finds, disk_sectors);
  const QList<partition_item_s> written = planned_finds(plan);
  if (written.isEmpty()) {
    const bool too_large = std::any_of(
        plan.begin(), plan.end(), [](const planned_find_s& p) { return p.skip == skip_reason_e::too_large; });
    return result(too_large ? st::too_large : st::nothing_found);
  }
  const QList<mbr_entry_s> dropped = dropped_entries(valid_table_entries(old_sector, disk_sectors), written);
  if (!dropped.isEmpty() && !replace_valid) return result(st::valid_table, describe_entries(dropped));

  chs_geometry_s geometry;
  if (drive.geometry) geometry = {drive.geometry->tracks_per_cylinder, drive.geometry->sectors_per_track};
  const sector_bytes_t sector = build_mbr_sector(old_sector, written, geometry);

  const QString backup = backup_path.isEmpty() ? new_backup_path(drive.path) : backup_path;
  QString detail;
  if (!save_backup(backup, old_sector, &detail)) return result(st::backup_failed, detail);

  std::memcpy(io.get(), sector.data(), 512);
  if (device->write(0, io.get(), 512) != 512 || !device->sync())
    return result(st::write_failed, drive.path + ": " + system_error(), backup);
  std::memset(io.get(), 0, 512);
  if (device->read(0, io.get(), 512) != 512 || std::memcmp(io.get(), sector.data(), 512) != 0)
    return result(st::verify_failed, drive.path, backup);
  const int reread = device->reread_partition_table();
  // EINVAL: the device keeps no partitions of its own (a loop device without partition scanning).
  if (reread != 0 && reread != EINVAL)
    return result(st::reread_busy, drive.path + ": " + QString::fromLocal8Bit(std::strerror(reread)), backup);
  return result(st::written, {}, backup);
}
