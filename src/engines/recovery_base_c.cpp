#include "engines/recovery_base_c.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <algorithm>
#include <cerrno>

int32_t recovery_base_c::get_file_path(uint64_t, QString&) { return 0; }

int32_t recovery_base_c::write_item(uint64_t id, int fd, write_outcome_s* outcome) {
  QMutexLocker lock(&write_lock_);
  // Whatever the engine read as zeros for bad sectors while writing this item.
  platform::zero_filled_bytes() = 0;
  const int32_t result = write_data(id, fd, outcome);
  outcome->damaged = std::min(platform::zero_filled_bytes(), outcome->bytes);
  return result;
}

std::vector<platform::unreadable_range_s> recovery_base_c::unreadable_ranges() const {
  if (read_source_.isEmpty()) return {};
  QString name = read_source_;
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
  if (close(fd) != 0 || !written) {
    if (regular) unlink(path.constData());
    return -1;
  }
  return 0;
}
