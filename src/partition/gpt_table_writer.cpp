#include "partition/gpt_table_writer.h"

#include <QStringList>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "devices/drive_item.h"
#include "partition/sector_backup.h"
#include "partition/table_drive.h"
#include "platform/device.h"
#include "platform/disk_usage.h"
#include "text/language.h"

namespace {

constexpr size_t io_align = 4096;  // unbuffered I/O wants aligned buffers

struct aligned_free {
  void operator()(uint8_t* p) const { std::free(p); }
};
using aligned_buffer = std::unique_ptr<uint8_t, aligned_free>;

aligned_buffer io_buffer(size_t bytes) {
  return aligned_buffer(
      static_cast<uint8_t*>(std::aligned_alloc(io_align, (bytes + io_align - 1) / io_align * io_align)));
}

QString system_error() { return QString::fromLocal8Bit(std::strerror(errno)); }

rewrite_result_s result(rewrite_status_e status, const QString& detail = {}, const QString& backup = {}) {
  return {status, backup, detail};
}

// Reads `length` bytes at `offset` through an aligned buffer, as unbuffered reads want.
bool read_aligned(platform::device& device, uint64_t offset, void* out, size_t length) {
  aligned_buffer io = io_buffer(length);
  if (!io || device.read_raw(offset, io.get(), length) != int64_t(length)) return false;
  std::memcpy(out, io.get(), length);
  return true;
}

gpt_disk_state_s read_disk_state(platform::device& device, QString* error) {
  gpt_disk_state_s disk;
  disk.sectors = device.size() / 512;
  if (disk.sectors < 3 || !read_aligned(device, 0, disk.sector0.data(), 512)) {
    *error = QString::fromStdString(device.path()) + ": " + (disk.sectors < 3 ? "too small" : system_error());
    return disk;
  }
  const platform::byte_reader read = [&device](uint64_t offset, void* buffer, size_t length) {
    return read_aligned(device, offset, buffer, length);
  };
  disk.primary = platform::read_gpt_copy(read, disk.sectors, 512, 1);
  disk.backup = platform::read_gpt_copy(read, disk.sectors, 512, disk.sectors - 1);
  // A disk that grew keeps its backup where the primary says, not in its new last sector.
  if (!disk.backup.valid && disk.primary.valid && disk.primary.header.alternate_lba != disk.sectors - 1)
    disk.backup = platform::read_gpt_copy(read, disk.sectors, 512, disk.primary.header.alternate_lba);
  return disk;
}

QString text(const char* key, const QStringList& arguments = {}) {
  QString t = language_text(key);
  if (t.isEmpty()) t = QString::fromLatin1(key);
  for (const QString& a : arguments) t = t.arg(a);
  return t;
}

}  // namespace

gpt_preview_s preview_gpt_repair(const drive_item_s& drive, const QList<partition_item_s>& finds) {
  gpt_preview_s preview;
  std::string error;
  auto device = platform::device::open(drive.path.toStdString(), platform::open_mode::read_only, &error);
  if (!device) {
    preview.error = QString::fromStdString(error);
    return preview;
  }
  preview.disk = read_disk_state(*device, &preview.error);
  if (preview.error.isEmpty()) preview.plan = plan_gpt_repair(preview.disk, finds);
  return preview;
}

rewrite_result_s write_gpt_repair(const drive_item_s& drive, const QList<partition_item_s>& finds,
                                  const QString& backup_path) {
  using st = rewrite_status_e;
  rewrite_result_s refused;
  const auto device = open_table_drive(drive, &refused);
  if (!device) return refused;
  QString read_error;
  const gpt_disk_state_s disk = read_disk_state(*device, &read_error);
  if (!read_error.isEmpty()) return result(st::open_failed, read_error);
  const gpt_plan_s plan = plan_gpt_repair(disk, finds);
  if (plan.refusal) return *plan.refusal;

  // The old contents of every sector to be written, kept before the first write.
  QByteArray old;
  for (const sector_run_s& run : plan.runs) {
    QByteArray bytes(run.bytes.size(), '\0');
    if (!read_aligned(*device, run.lba * 512, bytes.data(), size_t(bytes.size())))
      return result(st::open_failed, drive.path + ": " + system_error());
    old += bytes;
  }
  const QString backup = backup_path.isEmpty() ? new_backup_path(drive.path, "gpt") : backup_path;
  QString detail;
  if (!save_sector_backup(backup, old, &detail)) return result(st::backup_failed, detail);

  for (const sector_run_s& run : plan.runs) {
    aligned_buffer io = io_buffer(size_t(run.bytes.size()));
    if (!io) return result(st::write_failed, "out of memory", backup);
    std::memcpy(io.get(), run.bytes.constData(), size_t(run.bytes.size()));
    if (device->write(run.lba * 512, io.get(), size_t(run.bytes.size())) != run.bytes.size())
      return result(st::write_failed, drive.path + ": " + system_error(), backup);
  }
  if (!device->sync()) return result(st::write_failed, drive.path + ": " + system_error(), backup);
  for (const sector_run_s& run : plan.runs) {
    QByteArray back(run.bytes.size(), '\0');
    if (!read_aligned(*device, run.lba * 512, back.data(), size_t(back.size())) || back != run.bytes)
      return result(
          st::verify_failed,
          drive.path + QString(": sectors %1-%2").arg(run.lba).arg(run.lba + run.bytes.size() / 512 - 1),
          backup);
  }
  const int reread = device->reread_partition_table();
  // EINVAL: the device keeps no partitions of its own (a loop device without partition scanning).
  if (reread != 0 && reread != EINVAL)
    return result(st::reread_busy, drive.path + ": " + QString::fromLocal8Bit(std::strerror(reread)), backup);
  return result(st::written, {}, backup);
}

QString describe_gpt_plan(const gpt_preview_s& preview) {
  const gpt_disk_state_s& disk = preview.disk;
  const gpt_plan_s& plan = preview.plan;
  QStringList lines;
  switch (plan.kind) {
    case gpt_repair_e::primary_from_backup:
      lines << text("gpt_now_primary_damaged", {QString::fromStdString(disk.primary.problem)});
      break;
    case gpt_repair_e::backup_from_primary:
      lines << text("gpt_now_backup_damaged", {QString::fromStdString(disk.backup.problem)});
      break;
    case gpt_repair_e::protective_mbr:
      lines << text("gpt_now_protective");
      break;
    case gpt_repair_e::from_finds:
      lines << text("gpt_now_both_damaged", {QString::fromStdString(disk.primary.problem),
                                             QString::fromStdString(disk.backup.problem)});
      break;
    case gpt_repair_e::none:
      break;
  }
  if (plan.kind != gpt_repair_e::none && !plan.table.isEmpty()) {
    lines << "" << text("gpt_table_title");
    for (const gpt_entry_s& e : plan.table)
      lines << text("gpt_entry_text", {QString::number(e.number), e.type, QString::number(e.first),
                                       QString::number(e.last), e.name});
  }
  return lines.join('\n');
}

QByteArray gpt_status_key(rewrite_status_e status) {
  switch (status) {
    case rewrite_status_e::written:
      return "gpt_repaired";
    case rewrite_status_e::unchanged:
      return "gpt_intact";
    case rewrite_status_e::backup_failed:
      return "gpt_backup_failed_warning";
    case rewrite_status_e::write_failed:
      return "gpt_write_failed_warning";
    case rewrite_status_e::verify_failed:
      return "gpt_verify_failed_warning";
    default:
      return rewrite_status_key(status);
  }
}
