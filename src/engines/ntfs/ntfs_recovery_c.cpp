/*
 * Runs an NTFS scan through the ntfs_scan_* library and writes files back out. run() opens a fresh
 * context, pulls records one by one and keeps deleted records and non-files as entries; it can add
 * records found by find_lost_records, then build_tree links the tree and report_cut_short warns
 * about a volume shorter than its boot sector claims. write_data serves a lost record's data
 * through write_lost and any other id through the library; for_each_row lists the tree without
 * reserved records.
 */
#include "engines/ntfs/ntfs_recovery_c.h"

#include <sys/stat.h>

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "engines/ntfs/ntfs_boot_size.h"
#include "engines/result_table.h"
#include "ntfs_log.h"
#include "platform/device_name.h"

// The context is released only after wait() returns, and only when it is marked open.
ntfs_recovery_c::~ntfs_recovery_c() {
  wait();
  if (context_.open) ntfs_scan_release(&context_);
}

QByteArray ntfs_recovery_c::device_name(const volume_item_s& volume) {
  return QByteArray::fromStdString(platform::library_device_name(volume.disk_number, volume.partition_number))
      .left(259);
}

namespace {

QString startup_failure(int code) {
  switch (code) {
    case ntfs_error_device:
      return QStringLiteral("the volume cannot be opened");
    case ntfs_error_helper:
      return QStringLiteral(
          "the NTFS helper (tovadrin-ntfs-helper) cannot be started; it must be installed beside the "
          "programs");
    case ntfs_error_not_ntfs:
      return QStringLiteral("no readable NTFS file system on the volume");
    case ntfs_error_no_answer:
      return QStringLiteral("the NTFS helper failed while opening the volume (see the log)");
    default:
      return QStringLiteral("the NTFS scan cannot start (%1)").arg(code);
  }
}

// Any library condition other than these three reads as unknown.
scan_condition_e condition_of(int library_condition) {
  switch (library_condition) {
    case ntfs_condition_good:
      return scan_condition_e::good;
    case ntfs_condition_partly:
      return scan_condition_e::partly;
    case ntfs_condition_overwritten:
      return scan_condition_e::overwritten;
    default:
      return scan_condition_e::unknown;
  }
}

}  // namespace

void ntfs_recovery_c::run() {
  reset();
  const QByteArray name = device_name(volume());
  // A previous scan's context is released and zeroed before startup fills it again.
  if (context_.open) {
    ntfs_scan_release(&context_);
    std::memset(&context_, 0, sizeof context_);
  }
  const int started = ntfs_scan_startup(name.constData(), &context_);
  if (started < 0) {
    ntfs_log_line(
        __FILE_NAME__, __LINE__,
        QString::asprintf("ntfs_scan_startup failed with return value (%d)", started).toStdString());
    // No file system to open: what is left of its records may still be.
    if (started == ntfs_error_not_ntfs && find_lost_records(false) && lost_.size() > 0) {
      build_tree();
      report_cut_short();
      return;
    }
    // A failure already set by the record search is kept, not replaced.
    if (!failure().failed()) set_failure(startup_failure(started));
    return;
  }
  ntfs_record_s record;
  constexpr size_t name_units = sizeof record.name / sizeof record.name[0];
  while (may_continue()) {
    if (!ntfs_scan_next(&context_, &record)) {
      if (context_.failed)
        set_failure(
            QStringLiteral("the NTFS helper failed part-way (see the log); what was found before is listed"));
      break;
    }
    // Example: progress_a 1, progress_b 2, progress_c 4 gives 28; with a total of 56 that is 0.5.
    const auto done =
        static_cast<int32_t>(context_.progress_c + 8 * (context_.progress_a + context_.progress_b));
    if (context_.total > 0) set_progress(static_cast<double>(done) / static_cast<double>(context_.total));
    count_read();
    const uint32_t flags = record.flags;
    const auto* name = reinterpret_cast<const char16_t*>(record.name);
    // A name with no NUL in the array takes the whole array.
    const size_t units = std::find(name, name + name_units, 0) - name;
    if (const int64_t first_byte = ntfs_scan_first_byte(&context_); start_visitor_ && first_byte >= 0)
      start_visitor_({static_cast<uint64_t>(first_byte), record.parent,
                      QString::fromUtf16(name, static_cast<qsizetype>(units)), record.size, record.modified,
                      record.created, (flags & ntfs_entry_s::flag_deleted) != 0});
    // Live files are not kept; a later record with the same number replaces an earlier entry.
    if ((flags & ntfs_entry_s::flag_deleted) || !(flags & ntfs_entry_s::flag_file)) {
      ntfs_entry_s entry;
      entry.record_number = record.number;
      entry.parent_number = record.parent;
      entry.data_size = record.size;
      entry.modified = record.modified;
      entry.created = record.created;
      entry.record_flags = flags;
      entry.name_text = names_.add(name, units);
      entry.condition = condition_of(ntfs_scan_condition(&context_));
      entries.insert(record.number, entry);
      count_found();
    }
  }
  // Passing true makes the search skip records inside the listed table ranges.
  if (lost_record_search_ && may_continue() && !failure().failed()) find_lost_records(true);
  build_tree();
  report_cut_short();
}

void ntfs_recovery_c::report_cut_short() {
  if (failure().failed()) return;
  // Checked only when no other failure was set.
  const ntfs_boot_size_s size = ntfs_boot_size(QFile::encodeName(volume().device_name).toStdString());
  if (!size.cut_short()) return;
  set_failure(QStringLiteral("%1 holds %2 bytes, but its boot sector says %3 (an image cut part-way?); files "
                             "with data past its end cannot come back whole")
                  .arg(volume().device_name)
                  .arg(size.holds)
                  .arg(size.claims),
              "recovery_volume_cut_warning");
}

void ntfs_recovery_c::build_tree() {
  // Self-links stay only on the reserved records (the root names itself as parent), which every
  // consumer skips; on any other record a self-link would loop a tree walk.
  link_children(entries, false);
  // A reserved record naming itself as parent, the root included, gets itself as a child here.
  for (uint64_t n = 0; n <= last_reserved_record; ++n) {
    auto it = entries.find(n);
    if (it != entries.end() && it->parent() == n) it->children.append(&it.value());
  }
  mark_has_files(entries);
  unreached_ = order_tree(entries, root_record);
}

int32_t ntfs_recovery_c::get_file_path(uint64_t id, QString& path) {
  return append_entry_path(entries, id, root_record, volume().display_path, path);
}

int32_t ntfs_recovery_c::write_data(uint64_t id, int fd, write_outcome_s* outcome) {
  if (isRunning()) return outcome->reason = QStringLiteral("the scan is still running"), -1;
  // Ids from id_base up belong to lost records and never reach the library.
  if (id >= ntfs_lost_records_c::id_base) {
    const ntfs_lost_data_s* data = lost_.data(id);
    if (!data) return outcome->reason = QStringLiteral("no such record"), -1;
    return write_lost(*data, fd, outcome);
  }
  int32_t result = 0;
  // Reports each byte count to the watch and answers 0 to stop once it is cancelled.
  auto go_on = [](void* user, uint64_t bytes) {
    const auto* watch = static_cast<const write_watch_c*>(user);
    watch->wrote(bytes);
    return watch->cancelled() ? 0 : 1;
  };
  if (ntfs_recover_fd_watched(&context_, id, fd, go_on, const_cast<write_watch_c*>(&watch()), &result) == 0) {
    struct stat written {};
    if (fstat(fd, &written) == 0)
      outcome->bytes = static_cast<uint64_t>(written.st_size);  // the file was empty before
    return 0;
  }
  // ENOENT is matched before the default, so that positive code is not read as a destination
  // error.
  switch (result) {
    case ntfs_error_source:
      outcome->reason = QStringLiteral("read error on the source volume");
      break;
    case ntfs_error_device:
      outcome->reason = QStringLiteral("the volume is not open (scan it first)");
      break;
    case ntfs_error_helper:
    case ntfs_error_no_answer:
      outcome->reason = QStringLiteral("the NTFS helper failed while writing (see the log)");
      break;
    case ntfs_error_cancelled:
      return cancelled_write(outcome);
    case ENOENT:
      outcome->reason = QStringLiteral("no such record");
      break;
    default:
      outcome->reason =
          result > 0 ? destination_error_text(result) : QStringLiteral("the file could not be read");
  }
  return -1;
}

// The volume's own metadata records are never a user's files.
bool ntfs_recovery_c::for_each_row(const row_visitor& visit) const {
  // Keys up to last_reserved_record are the volume's metadata.
  const auto listed = [](uint64_t key) { return key > last_reserved_record; };
  const auto fill = [](const ntfs_entry_s& e, scan_row_s& row) {
    row.size = e.size();
    row.modified = e.first_time();
    row.created = e.second_time();
    row.flags = e.flags();
    row.deleted = e.flags() & ntfs_entry_s::flag_deleted;
    row.condition = e.condition;
    // Lost records carry a layout tag so their rows stand apart.
    if (e.number() >= ntfs_lost_records_c::id_base) row.layout = QStringLiteral("lost-mft-record");
  };
  for_each_tree_row(entries, root_record, unreached_, listed, fill, visit);
  return true;
}

// Rows are appended in the order for_each_row visits them.
void ntfs_recovery_c::list_rows(QList<scan_row_s>& rows) const {
  for_each_row([&rows](const scan_row_s& row) { rows << row; });
}
