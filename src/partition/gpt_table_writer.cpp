/*
 * Reads a drive's GPT state, plans a repair from it with plan_gpt_repair, and then either returns
 * the plan as a preview, carries it out, or turns it into text for the user. preview_gpt_repair
 * and write_gpt_repair share read_disk_state, so both see the disk the same way; the writer
 * re-reads and re-plans rather than taking a preview's plan. Writing goes in a fixed order: read
 * the old sectors, save them as a backup, write, sync, read back and compare, then ask the kernel
 * to re-read the table. describe_gpt_plan and gpt_status_key only map plans and outcomes to
 * language-table keys.
 */
#include "partition/gpt_table_writer.h"

#include <QStringList>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "devices/drive_item.h"
#include "partition/gpt_disk_reader.h"
#include "partition/sector_backup.h"
#include "partition/table_drive.h"
#include "platform/device.h"
#include "platform/disk_usage.h"
#include "text/language.h"

namespace {

constexpr size_t io_align = 4096;  // unbuffered I/O wants aligned buffers

// Memory from std::aligned_alloc is released with std::free, so the buffer's deleter must call it
// rather than delete.
struct aligned_free {
  void operator()(uint8_t* p) const { std::free(p); }
};
using aligned_buffer = std::unique_ptr<uint8_t, aligned_free>;

// std::aligned_alloc wants a size that is a multiple of the alignment, so the request is rounded
// up: 512 bytes allocate 4096, and 8704 allocate 12288. The result is null when allocation fails,
// which every caller checks.
aligned_buffer io_buffer(size_t bytes) {
  return aligned_buffer(
      static_cast<uint8_t*>(std::aligned_alloc(io_align, (bytes + io_align - 1) / io_align * io_align)));
}

// Reads errno when called, so it must come straight after the failing call, before anything else
// can change errno.
QString system_error() { return QString::fromLocal8Bit(std::strerror(errno)); }

// The aggregate takes the backup path as its second member and the detail as its third, the
// reverse of this function's parameter order.
rewrite_result_s result(rewrite_status_e status, const QString& detail = {}, const QString& backup = {}) {
  return {status, backup, detail};
}

// Reads `length` bytes at `offset` through an aligned buffer, as unbuffered reads want.
bool read_aligned(platform::device& device, uint64_t offset, void* out, size_t length) {
  // A failed allocation or a short read returns false and leaves `out` untouched.
  aligned_buffer io = io_buffer(length);
  if (!io || device.read_raw(offset, io.get(), length) != int64_t(length)) return false;
  std::memcpy(out, io.get(), length);
  return true;
}

// The sector sizes a GPT repair works in: powers of two from 512 to 4096 bytes.
bool usable_sector_size(uint32_t size) { return size >= 512 && size <= 4096 && (size & (size - 1)) == 0; }

// `error` is set only on failure, and the state returned then is only partly filled. The
// sector-size check comes first, so 520-byte sectors are refused without any read, while 512 and
// 4096 pass. A failed read on a device of fewer than 3 sectors is reported as too small rather
// than by errno.
gpt_disk_state_s read_disk_state(platform::device& device, QString* error) {
  gpt_disk_state_s disk;
  // Hands the disk reader a plain byte reader, so it sees no device type, only aligned reads at
  // byte offsets.
  const platform::byte_reader read = [&device](uint64_t offset, void* buffer, size_t length) {
    return read_aligned(device, offset, buffer, length);
  };
  // The last argument of read_gpt_disk_state is true for anything that is not a block device, such
  // as an image file.
  if (!usable_sector_size(device.sector_size()))
    *error =
        QString::fromStdString(device.path()) + QString(": sectors of %1 bytes").arg(device.sector_size());
  else if (!read_gpt_disk_state(read, device.size(), device.sector_size(), !device.is_block_device(), &disk))
    *error = QString::fromStdString(device.path()) + ": " +
             (device.size() / device.sector_size() < 3 ? "too small" : system_error());
  return disk;
}

// A key missing from the language table shows as the key itself. Each argument fills the
// lowest-numbered %n that is left, so arguments go in the order of %1, %2, and so on.
QString text(const char* key, const QStringList& arguments = {}) {
  QString t = language_text(key);
  if (t.isEmpty()) t = QString::fromLatin1(key);
  for (const QString& a : arguments) t = t.arg(a);
  return t;
}

}  // namespace

// The device is opened read-only. The plan is made only when reading succeeded; otherwise `disk`
// and `plan` keep their defaults, and plan.kind stays none.
gpt_preview_s preview_gpt_repair(const drive_item_s& drive, const QList<partition_item_s>& finds,
                                 bool drop_entries) {
  gpt_preview_s preview;
  std::string error;
  auto device = platform::device::open(drive.path.toStdString(), platform::open_mode::read_only, &error);
  if (!device) {
    preview.error = QString::fromStdString(error);
    return preview;
  }
  preview.disk = read_disk_state(*device, &preview.error);
  if (preview.error.isEmpty()) preview.plan = plan_gpt_repair(preview.disk, finds, drop_entries);
  return preview;
}

rewrite_result_s write_gpt_repair(const drive_item_s& drive, const QList<partition_item_s>& finds,
                                  const QString& backup_path, bool drop_entries) {
  using st = rewrite_status_e;
  rewrite_result_s refused;
  // When the drive cannot be opened, open_table_drive fills `refused` with the reason, and that
  // result is returned as it is.
  const auto device = open_table_drive(drive, &refused, true);
  if (!device) return refused;
  // Checked here as well as in read_disk_state so that a sector size gets its own status instead
  // of the generic open_failed.
  if (!usable_sector_size(device->sector_size()))
    return result(st::sector_size, QString("sectors of %1 bytes").arg(device->sector_size()));
  QString read_error;
  const gpt_disk_state_s disk = read_disk_state(*device, &read_error);
  if (!read_error.isEmpty()) return result(st::open_failed, read_error);
  const gpt_plan_s plan = plan_gpt_repair(disk, finds, drop_entries);
  if (plan.refusal) return *plan.refusal;
  // Byte offsets are lba * sector: for example, LBA 2 at 4096-byte sectors lies at byte 8192.
  const uint64_t sector = disk.sector_size;

  // The old contents of every sector to be written, kept before the first write.
  QByteArray old;
  // The runs are concatenated in plan order into one buffer, so where each run's bytes belong
  // follows from the plan's ascending runs. A failed read returns before the backup exists, so
  // nothing has been written.
  for (const sector_run_s& run : plan.runs) {
    QByteArray bytes(run.bytes.size(), '\0');
    if (!read_aligned(*device, run.lba * sector, bytes.data(), size_t(bytes.size())))
      return result(st::open_failed, drive.path + ": " + system_error());
    old += bytes;
  }
  const QString backup = backup_path.isEmpty() ? new_backup_path(drive.path, "gpt") : backup_path;
  QString detail;
  // A failure to save the backup stops the repair before the first write.
  if (!save_sector_backup(backup, old, &detail)) return result(st::backup_failed, detail);

  // From here on, every failure carries the backup path so the caller can point to it. A write
  // failing partway leaves the earlier runs already on the disk.
  for (const sector_run_s& run : plan.runs) {
    aligned_buffer io = io_buffer(size_t(run.bytes.size()));
    if (!io) return result(st::write_failed, "out of memory", backup);
    std::memcpy(io.get(), run.bytes.constData(), size_t(run.bytes.size()));
    if (device->write(run.lba * sector, io.get(), size_t(run.bytes.size())) != run.bytes.size())
      return result(st::write_failed, drive.path + ": " + system_error(), backup);
  }
  // The sync comes before the read-back, so the comparison checks what reached the device.
  if (!device->sync()) return result(st::write_failed, drive.path + ": " + system_error(), backup);
  for (const sector_run_s& run : plan.runs) {
    QByteArray back(run.bytes.size(), '\0');
    // The message names the run's sector range: a run of 16384 bytes at LBA 2 with 512-byte
    // sectors reports sectors 2-33.
    if (!read_aligned(*device, run.lba * sector, back.data(), size_t(back.size())) || back != run.bytes)
      return result(
          st::verify_failed,
          drive.path + QString(": sectors %1-%2").arg(run.lba).arg(run.lba + run.bytes.size() / sector - 1),
          backup);
  }
  // Non-zero is an errno value. Any value other than EINVAL means the sectors are written and
  // verified but the kernel still holds the old table, so the status differs from a write failure.
  const int reread = device->reread_partition_table();
  // EINVAL: the device keeps no partitions of its own (a loop device without partition scanning).
  if (reread != 0 && reread != EINVAL)
    return result(st::reread_busy, drive.path + ": " + QString::fromLocal8Bit(std::strerror(reread)), backup);
  return result(st::written, {}, backup);
}

QString describe_gpt_plan(const gpt_preview_s& preview) {
  const gpt_disk_state_s& disk = preview.disk;
  const gpt_plan_s& plan = preview.plan;
  const QString primary_problem = QString::fromStdString(disk.primary.problem);
  const QString backup_problem = QString::fromStdString(disk.backup.problem);
  auto first_sector = [](const gpt_array_s& a) { return QString::number(a.lba); };
  // An array at LBA 2 that spans 32 sectors gives 33 as its last sector.
  auto last_sector = [&disk](const gpt_array_s& a) {
    return QString::number(a.lba + a.sectors(disk.sector_size) - 1);
  };
  QStringList lines;
  switch (plan.kind) {
    case gpt_repair_e::primary_from_backup:
      lines << text("gpt_now_primary_damaged", {primary_problem});
      break;
    case gpt_repair_e::backup_from_primary:
      lines << text("gpt_now_backup_damaged", {backup_problem});
      break;
    case gpt_repair_e::protective_mbr:
      lines << text("gpt_now_protective");
      break;
    case gpt_repair_e::from_array:
      if (!plan.arrays.isEmpty())
        lines << text("gpt_now_array_intact",
                      {primary_problem, backup_problem, first_sector(plan.arrays[0]),
                       last_sector(plan.arrays[0]), QString::number(disk.sectors - 1)});
      // This line appears only when the header names a last sector that differs from the disk's,
      // for example 999 in the header against 1999 on the disk.
      if (plan.header_last != 0 && plan.header_last != disk.sectors - 1)
        lines << text("gpt_disk_size_differs",
                      {QString::number(disk.sectors - 1), QString::number(plan.header_last)});
      break;
    case gpt_repair_e::from_finds:
      lines << text("gpt_now_both_damaged", {primary_problem, backup_problem});
      for (const gpt_array_s& a : plan.arrays)
        lines << text("gpt_kept_from_array", {first_sector(a), last_sector(a)});
      break;
    case gpt_repair_e::none:
      break;
  }
  // The key follows the header the GUID was taken from. With no header, the GUID is a new one.
  if (!plan.disk_guid.isEmpty()) {
    const char* key = plan.header == gpt_header_e::primary  ? "gpt_guid_from_primary"
                      : plan.header == gpt_header_e::backup ? "gpt_guid_from_backup"
                                                            : "gpt_guid_new";
    lines << text(key, {plan.disk_guid});
  }
  auto entry_line = [](const gpt_entry_s& e) {
    return text("gpt_entry_text", {QString::number(e.number), e.type, QString::number(e.first),
                                   QString::number(e.last), e.name});
  };
  // The table is listed only when a repair is planned, but dropped entries are listed even with
  // kind none, so a plan refused for lack of `drop_entries` still shows what would be left out.
  if (plan.kind != gpt_repair_e::none && !plan.table.isEmpty()) {
    lines << "" << text("gpt_table_title");
    for (const gpt_entry_s& e : plan.table) lines << entry_line(e);
  }
  if (!plan.dropped.isEmpty()) {
    lines << "" << text("gpt_dropped_title");
    for (const gpt_dropped_s& d : plan.dropped)
      lines << entry_line(d.entry) + ": " + text(gpt_drop_key(d.reason));
  }
  return lines.join('\n');
}

// Statuses that need GPT-specific wording get their own keys; every other status falls back to the
// generic rewrite message.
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
    case rewrite_status_e::sector_size:
      return "gpt_sector_size_warning";
    default:
      return rewrite_status_key(status);
  }
}
