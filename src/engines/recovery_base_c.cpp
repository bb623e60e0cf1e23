/*
 * Holds the engines' shared write path. write_item takes turns under a lock, installs the caller's
 * watch for put_block and count_copied, and then reads the zero-filled byte count. recover_file
 * wraps it around a freshly opened destination file.
 */
#include "engines/recovery_base_c.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <algorithm>
#include <cerrno>

#include "platform/output_dir.h"

int32_t recovery_base_c::get_file_path(uint64_t, QString&) { return 0; }

int32_t recovery_base_c::write_item(uint64_t id, int fd, write_outcome_s* outcome,
                                    const write_watch_c& watch) {
  QMutexLocker lock(&write_lock_);
  if (watch.cancelled()) return cancelled_write(outcome);
  // Whatever the engine read as zeros for bad sectors while writing this item.
  platform::zero_filled_bytes() = 0;
  watch_ = &watch;
  const int32_t result = write_data(id, fd, outcome);
  // Putting back the idle watch means no later put_block call can reach the caller's watch once it
  // is gone.
  watch_ = &no_watch_;
  // Capped at the bytes written, so 8192 zero-filled bytes against 4096 written reports 4096
  // damaged.
  outcome->damaged = std::min(platform::zero_filled_bytes(), outcome->bytes);
  return result;
}

int32_t recovery_base_c::cancelled_write(write_outcome_s* outcome) {
  outcome->reason = QStringLiteral("the write was cancelled");
  outcome->cancelled = true;
  return -1;
}

bool recovery_base_c::put_block(int fd, const void* data, size_t size, write_outcome_s* outcome) {
  if (watch_->cancelled()) return cancelled_write(outcome), false;
  if (const int error = platform::write_all(fd, data, size); error != 0)
    return outcome->reason = destination_error_text(error), false;
  outcome->bytes += size;
  watch_->wrote(size);
  return true;
}

bool recovery_base_c::count_copied(size_t size, write_outcome_s* outcome) {
  outcome->bytes += size;
  watch_->wrote(size);
  // The kernel has already copied the block, so it is counted first and the cancel is checked
  // after.
  return watch_->cancelled() ? (cancelled_write(outcome), false) : true;
}

std::vector<platform::unreadable_range_s> recovery_base_c::unreadable_ranges() const {
  if (read_source_.isEmpty()) return {};
  QString name = read_source_;
  // One trailing separator is dropped, but never from a one-character name such as "/".
  if (name.size() > 1 && (name.endsWith(u'\\') || name.endsWith(u'/'))) name.chop(1);
  return platform::unreadable_ranges_of(name.toStdString());
}

int32_t recovery_base_c::recover_file(uint64_t id, QString destination) {
  const QByteArray path = QFile::encodeName(destination);
  const int fd = open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return -1;
  write_outcome_s outcome;
  const bool written = write_item(id, fd, &outcome) == 0;
  struct stat st {};
  const bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);  // never unlink a device node
  // A failed close fails the recovery just as a failed write does, because close can report errors
  // of earlier writes.
  if (close(fd) != 0 || !written) {
    if (regular) unlink(path.constData());
    return -1;
  }
  return 0;
}
