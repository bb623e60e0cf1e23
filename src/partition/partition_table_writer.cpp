/*
 * Turns the partition search's finds into a new MBR partition table for sector 0, either as a
 * read-only preview or as a real write. Both paths read sectors 0 and 1 into one aligned 4096-byte
 * buffer and hand them to decide_table, so a preview reports the same plan, slot changes and
 * refusal that the write would meet. The write keeps a fixed order: refusals, the valid-table
 * check, building the sector, saving the backup, writing and syncing, reading back, and asking the
 * kernel to re-read the table. Every failure after the backup returns the backup path, so the old
 * sector can be put back.
 */
#include "partition/partition_table_writer.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "devices/drive_item.h"
#include "partition/mbr_sector.h"
#include "partition/partition_item.h"
#include "partition/sector_backup.h"
#include "partition/table_drive.h"
#include "platform/device.h"
#include "platform/disk_usage.h"
#include "platform/volume_boot_sector.h"

namespace {

// Serves as both the alignment and the size of the one I/O buffer, so the 1024-byte read of
// sectors 0 and 1 always fits in it.
constexpr size_t io_align = 4096;  // unbuffered I/O wants aligned buffers

struct aligned_free {
  void operator()(uint8_t* p) const { std::free(p); }
};
using aligned_buffer = std::unique_ptr<uint8_t, aligned_free>;

// Reads errno as it stands, so it must be called straight after the failing call, before anything
// else can change errno.
QString system_error() { return QString::fromLocal8Bit(std::strerror(errno)); }

// The arguments run detail, then backup, while the struct's fields run status, backup_path,
// detail; the braces put each one in its own field.
rewrite_result_s result(rewrite_status_e status, const QString& detail = {}, const QString& backup = {}) {
  return {status, backup, detail};
}

// Sector 0 and, for the GPT check, sector 1 (a one-sector drive has none: zeros).
bool read_first_sectors(platform::device& device, uint8_t* io, sector_bytes_t& sector0,
                        sector_bytes_t& sector1) {
  // Zeroing first means a drive that returns only 512 bytes leaves sector 1 all zeros rather than
  // stale data for the GPT check.
  std::memset(io, 0, io_align);
  if (device.read(0, io, 1024) < 512) return false;
  std::memcpy(sector0.data(), io, 512);
  std::memcpy(sector1.data(), io + 512, 512);
  return true;
}

aligned_buffer io_buffer() {
  // aligned_alloc needs a size that is a multiple of the alignment, and 4096 is; on failure it
  // returns null, which every caller checks.
  return aligned_buffer(static_cast<uint8_t*>(std::aligned_alloc(io_align, io_align)));
}

// What the disk holds and what the finds would make of it.
struct table_decision_s {
  QList<planned_find_s> plan;
  QList<mbr_entry_s> current;   // the valid table in sector 0; empty when there is none
  QList<mbr_entry_s> proposed;  // the table to write
  QList<entry_change_s> changes;
  std::optional<rewrite_result_s> refusal;  // why nothing may be written, whatever the user says
};

// The plan is made before any refusal, so a preview can show a reason beside each find even when
// nothing may be written. The GPT check comes before the boot-sector check, and both come before
// the table is read.
table_decision_s decide_table(const sector_bytes_t& sector0, const sector_bytes_t& sector1,
                              const QList<partition_item_s>& finds, uint64_t disk_sectors) {
  using st = rewrite_status_e;
  table_decision_s d;
  d.plan = plan_partition_table(finds, disk_sectors);
  if (is_gpt_disk(sector0, sector1)) {
    d.refusal = result(st::gpt);
    return d;
  }
  // A volume without a partition table: its boot sector is sector 0, and a table would replace it.
  if (const char* fs = platform::volume_boot_sector_type(sector0.data())) {
    d.refusal = result(st::boot_sector, QString("%1 boot sector at sector 0").arg(fs));
    return d;
  }
  const QList<partition_item_s> written = planned_finds(d.plan);
  if (written.isEmpty()) {
    // With no find left to write, too_large wins as soon as any find was too large. For example,
    // one find too large and one past the end give too_large, not nothing_found.
    const bool too_large = std::any_of(d.plan.begin(), d.plan.end(), [](const planned_find_s& p) {
      return p.skip == skip_reason_e::too_large;
    });
    d.refusal = result(too_large ? st::too_large : st::nothing_found);
    return d;
  }
  d.current = valid_table_entries(sector0, disk_sectors);
  d.proposed = proposed_entries(sector0, d.current, written);
  d.changes = table_changes(d.current, d.proposed);
  // unchanged is only possible with a valid current table; without one, nothing here refuses the
  // write.
  if (!d.current.isEmpty() && d.changes.isEmpty()) d.refusal = result(st::unchanged);
  return d;
}

}  // namespace

table_preview_s preview_partition_table(const drive_item_s& drive, const QList<partition_item_s>& finds) {
  table_preview_s preview;
  std::string error;
  // Opened read-only and directly, without open_table_drive's sector-size and busy checks, so a
  // preview works on a mounted drive and never writes.
  auto device = platform::device::open(drive.path.toStdString(), platform::open_mode::read_only, &error);
  aligned_buffer io = io_buffer();
  sector_bytes_t sector0, sector1;
  if (!device || !io || !read_first_sectors(*device, io.get(), sector0, sector1)) {
    // If the device opened, the failure came from the buffer or the read, so errno explains it;
    // otherwise the open's own message does.
    preview.error = device ? drive.path + ": " + system_error() : QString::fromStdString(error);
    return preview;
  }
  // Sectors are counted as 512 bytes. For example, 1,000,204,886,016 bytes give 1,953,525,168
  // sectors.
  const table_decision_s decision = decide_table(sector0, sector1, finds, device->size() / 512);
  preview.plan = decision.plan;
  preview.table_valid = !decision.current.isEmpty();
  preview.changes = decision.changes;
  preview.refusal = decision.refusal;
  return preview;
}

rewrite_result_s write_partition_table(const drive_item_s& drive, const QList<partition_item_s>& finds,
                                       const QString& backup_path, bool replace_valid) {
  using st = rewrite_status_e;
  rewrite_result_s refused;
  const auto device = open_table_drive(drive, &refused);
  if (!device) return refused;
  aligned_buffer io = io_buffer();
  if (!io) return result(st::open_failed, "out of memory");
  sector_bytes_t old_sector, sector1;
  if (!read_first_sectors(*device, io.get(), old_sector, sector1))
    return result(st::open_failed, drive.path + ": " + system_error());

  const table_decision_s decision = decide_table(old_sector, sector1, finds, device->size() / 512);
  if (decision.refusal) return *decision.refusal;
  // A valid table that would change is only replaced on request; the refusal's detail carries the
  // slot-by-slot changes for the user.
  if (!decision.current.isEmpty() && !replace_valid)
    return result(st::valid_table, describe_changes(decision.changes));

  chs_geometry_s geometry;
  // Without known drive geometry, the geometry stays at its defaults.
  if (drive.geometry) geometry = {drive.geometry->tracks_per_cylinder, drive.geometry->sectors_per_track};
  const sector_bytes_t sector = build_table_sector(old_sector, decision.proposed, geometry);

  const QString backup = backup_path.isEmpty() ? new_backup_path(drive.path) : backup_path;
  QString detail;
  // The old sector 0 is saved before anything is written, so a backup failure leaves the drive
  // untouched.
  if (!save_sector_backup(backup, QByteArray(reinterpret_cast<const char*>(old_sector.data()), 512), &detail))
    return result(st::backup_failed, detail);

  // Copied into the aligned buffer because the device was set to unbuffered I/O.
  std::memcpy(io.get(), sector.data(), 512);
  if (device->write(0, io.get(), 512) != 512 || !device->sync())
    return result(st::write_failed, drive.path + ": " + system_error(), backup);
  // Clearing the buffer first makes sure a read that fills nothing cannot compare equal by leaving
  // the written bytes in place.
  std::memset(io.get(), 0, 512);
  if (device->read(0, io.get(), 512) != 512 || std::memcmp(io.get(), sector.data(), 512) != 0)
    return result(st::verify_failed, drive.path, backup);
  // The call returns an errno value, 0 on success; by this point the new sector is already on disk
  // and read back, so any error here can only be reread_busy.
  const int reread = device->reread_partition_table();
  // EINVAL: the device keeps no partitions of its own (a loop device without partition scanning).
  if (reread != 0 && reread != EINVAL)
    return result(st::reread_busy, drive.path + ": " + QString::fromLocal8Bit(std::strerror(reread)), backup);
  return result(st::written, {}, backup);
}
