#include "partition/boot_sector_repair.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "devices/drive_item.h"
#include "engines/exfat/exfat_boot.h"
#include "partition/sector_backup.h"
#include "partition/table_drive.h"
#include "platform/backup_boot.h"
#include "platform/device.h"
#include "platform/device_name.h"
#include "platform/le_bytes.h"

namespace {

constexpr size_t io_align = 4096;  // unbuffered I/O wants aligned buffers

struct aligned_free {
  void operator()(uint8_t* p) const { std::free(p); }
};

rewrite_result_s result(rewrite_status_e status, const QString& detail = {}, const QString& backup = {}) {
  return {status, backup, detail};
}

QString system_error() { return QString::fromLocal8Bit(std::strerror(errno)); }

// Why a backup that passes its own checks still cannot be this volume's boot area, or empty. A FAT32
// copy must name an information sector inside its reserved sectors other than its own and the
// boot sector (0 and 0xFFFF name none); an exFAT copy must describe a FAT and a cluster heap that
// fit the volume, and a volume that fits the space it lies in.
QString implausible_backup(const platform::backup_boot_s& backup, uint64_t volume_bytes) {
  const uint8_t* boot = backup.bytes.data();
  const uint64_t sector = backup.offset / 512;
  if (backup.kind == platform::boot_kind_e::fat32) {
    const uint32_t info = platform::le16(boot + 48), reserved = platform::le16(boot + 14);
    if (info == 0 || info >= reserved || info == sector)
      return QString(
                 "the FAT32 backup at sector %1 is implausible: it names sector %2 as the information "
                 "sector, where one of the reserved sectors 1 to %3 other than %1 belongs")
          .arg(sector)
          .arg(info)
          .arg(reserved - 1);
  } else if (backup.kind == platform::boot_kind_e::exfat) {
    const exfat_geometry_s g = exfat_geometry_of(boot);
    if (const char* fault = exfat_geometry_fault(g))
      return QString("the exFAT backup boot region at sector %1 is implausible: %2").arg(sector).arg(fault);
    if (g.volume_sectors > volume_bytes >> g.sector_shift)
      return QString(
                 "the exFAT backup boot region at sector %1 is implausible: it counts %2 sectors where "
                 "the volume has %3")
          .arg(sector)
          .arg(g.volume_sectors)
          .arg(volume_bytes >> g.sector_shift);
  }
  return {};
}

}  // namespace

rewrite_result_s repair_boot_sector(const QString& volume_name, const drive_item_s& drive,
                                    const QString& backup_path) {
  const std::string name = volume_name.toStdString();
  platform::device_location_s at;
  std::string error;
  if (!platform::locate_device(name, &at, &error))
    return result(rewrite_status_e::open_failed, QString::fromStdString(error));
  const auto volume = platform::device::open(name, platform::open_mode::read_only, &error);
  if (!volume) return result(rewrite_status_e::open_failed, QString::fromStdString(error));
  return repair_boot_sector_at(drive, at.start_sector, volume->size() / 512, backup_path);
}

rewrite_result_s repair_boot_sector_at(const drive_item_s& drive, uint64_t start_sector, uint64_t sectors,
                                       const QString& backup_path) {
  using st = rewrite_status_e;
  std::string error;
  // What stands at the volume's start, read through a read-only window over the volume alone.
  const auto volume = platform::device::open_path(drive.path.toStdString(), start_sector * 512, sectors * 512,
                                                  platform::open_mode::read_only, &error);
  if (!volume) return result(st::open_failed, QString::fromStdString(error));
  const platform::boot_state_s state = platform::read_boot_state(*volume);
  if (state.main != platform::boot_kind_e::none)
    return result(st::boot_sound, QString("%1 boot sector").arg(platform::boot_kind_name(state.main)));
  if (!state.backup) return result(st::no_backup);
  if (const QString implausible = implausible_backup(state.backup, volume->size()); !implausible.isEmpty())
    return result(st::no_backup, implausible);
  const std::vector<uint8_t>& copy = state.backup.bytes;

  rewrite_result_s refused;
  const auto disk = open_table_drive(drive, &refused);
  if (!disk) return refused;
  const uint64_t start = start_sector * 512;
  const size_t length = (copy.size() + io_align - 1) / io_align * io_align;  // whole aligned blocks
  std::unique_ptr<uint8_t, aligned_free> io(static_cast<uint8_t*>(std::aligned_alloc(io_align, length)));
  if (!io) return result(st::open_failed, "out of memory");
  // The same bytes through the drive as through the volume: the right place is about to be written.
  std::vector<uint8_t> old(copy.size());
  if (disk->read(start, io.get(), length) != static_cast<int64_t>(length) ||
      volume->read(0, old.data(), old.size()) != static_cast<int64_t>(old.size()) ||
      std::memcmp(io.get(), old.data(), old.size()) != 0)
    return result(st::open_failed, drive.path + ": the volume's first sectors cannot be read there");

  const QString backup =
      backup_path.isEmpty() ? new_backup_path(drive.path, QStringLiteral("boot")) : backup_path;
  QString detail;
  if (!save_sector_backup(
          backup, QByteArray(reinterpret_cast<const char*>(old.data()), qsizetype(old.size())), &detail))
    return result(st::backup_failed, detail);

  std::memcpy(io.get(), copy.data(), copy.size());  // the rest of the last block stays as it was
  if (disk->write(start, io.get(), length) != static_cast<int64_t>(length) || !disk->sync())
    return result(st::write_failed, drive.path + ": " + system_error(), backup);
  std::memset(io.get(), 0, length);
  if (disk->read(start, io.get(), length) != static_cast<int64_t>(length) ||
      std::memcmp(io.get(), copy.data(), copy.size()) != 0)
    return result(st::verify_failed, drive.path, backup);
  return result(st::written, {}, backup);
}

QByteArray boot_repair_status_key(rewrite_status_e status) {
  switch (status) {
    case rewrite_status_e::written:
      return "boot_repaired";
    case rewrite_status_e::backup_failed:
      return "boot_backup_failed_warning";
    default:
      return rewrite_status_key(status);
  }
}
