#include "engines/ntfs/ntfs_recovery_c.h"

#include <QFile>
#include <cstring>

#include "engines/result_table.h"
#include "ntfs_log.h"

ntfs_recovery_c::~ntfs_recovery_c() {
  wait();
  if (context_.open) ntfs_scan_release(&context_);
}

QByteArray ntfs_recovery_c::device_name(const volume_item_s& volume) {
  return QString::asprintf("/dev/hd%c%d", 'a' + volume.disk_number, volume.partition_number).toLatin1().left(259);
}

void ntfs_recovery_c::run() {
  reset();
  const QByteArray name = device_name(volume());
  if (context_.open) {
    ntfs_scan_release(&context_);
    std::memset(&context_, 0, sizeof context_);
  }
  const int started = ntfs_scan_startup(name.constData(), &context_);
  if (started < 0) {
    ntfs_log_line(__FILE_NAME__, __LINE__,
                  QString::asprintf("ntfs_scan_startup failed with return value (%d)", started).toStdString());
    return;
  }
  ntfs_entry_s entry;
  while (may_continue()) {
    std::memset(entry.record, 0, sizeof entry.record);
    if (!ntfs_scan_next(&context_, entry.record)) break;
    const auto done = static_cast<int32_t>(context_.progress_c + 8 * (context_.progress_a + context_.progress_b));
    if (context_.total > 0) set_progress(static_cast<double>(done) / static_cast<double>(context_.total));
    count_read();
    const uint32_t flags = entry.flags();
    if ((flags & ntfs_entry_s::flag_deleted) || !(flags & ntfs_entry_s::flag_file)) {
      entries.insert(entry.number(), entry);
      count_found();
    }
  }
  build_tree();
}

void ntfs_recovery_c::build_tree() {
  // Self-links stay only on the reserved records (the root names itself as parent), which every
  // consumer skips; on any other record a self-link would loop a tree walk.
  link_children(entries, false);
  for (uint64_t n = 0; n <= last_reserved_record; ++n) {
    auto it = entries.find(n);
    if (it != entries.end() && it->parent() == n) it->children.append(&it.value());
  }
  mark_has_files(entries);
}

int32_t ntfs_recovery_c::get_file_path(uint64_t id, QString& path) {
  return append_entry_path(entries, id, root_record, volume().display_path, path);
}

int32_t ntfs_recovery_c::recover_file(uint64_t id, QString destination) {
  const QByteArray target = QFile::encodeName(destination);
  QFile::remove(destination);
  int32_t result = 0;
  return ntfs_recover_file(&context_, id, target.constData(), &result);
}
