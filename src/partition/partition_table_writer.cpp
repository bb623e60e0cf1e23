#include "partition/partition_table_writer.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unistd.h>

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
  const bool ok = file.write(reinterpret_cast<const char*>(sector.data()), sector.size()) == 512 && file.flush() &&
                  fsync(file.handle()) == 0;
  if (!ok) {
    *detail = path + ": " + file.errorString();
    file.remove();
  }
  return ok;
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

rewrite_result_s write_partition_table(const drive_item_s& drive, const QList<partition_item_s>& finds,
                                       const QString& backup_path) {
  using st = rewrite_status_e;
  if (finds.isEmpty()) return result(st::nothing_found);
  if (!finds_fit_table(finds)) return result(st::too_large);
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
  aligned_buffer io(static_cast<uint8_t*>(std::aligned_alloc(io_align, io_align)));
  if (!io) return result(st::open_failed, "out of memory");
  std::memset(io.get(), 0, io_align);
  // Sector 0 and, for the GPT check, sector 1 (a one-sector drive has none: zeros).
  if (device->read(0, io.get(), 1024) < 512) return result(st::open_failed, drive.path + ": " + system_error());
  sector_bytes_t old_sector, sector1;
  std::memcpy(old_sector.data(), io.get(), 512);
  std::memcpy(sector1.data(), io.get() + 512, 512);
  if (is_gpt_disk(old_sector, sector1)) return result(st::gpt);

  chs_geometry_s geometry;
  if (drive.geometry) geometry = {drive.geometry->tracks_per_cylinder, drive.geometry->sectors_per_track};
  const sector_bytes_t sector = build_mbr_sector(old_sector, finds, geometry);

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
