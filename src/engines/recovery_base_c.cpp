#include "engines/recovery_base_c.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int32_t recovery_base_c::get_file_path(uint64_t, QString&) { return 0; }

int32_t recovery_base_c::write_item(uint64_t id, int fd, write_outcome_s* outcome) {
  QMutexLocker lock(&write_lock_);
  return write_data(id, fd, outcome);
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
