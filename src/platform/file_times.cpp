#include "platform/file_times.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

namespace {

timespec time_or_omit(int64_t seconds) {
  timespec t{};
  t.tv_sec = static_cast<time_t>(seconds);
  if (seconds == 0) t.tv_nsec = UTIME_OMIT;
  return t;
}

}  // namespace

int set_times(int fd, const item_times_s& times) {
  if (!times.known()) return 0;
  const timespec both[2] = {time_or_omit(times.accessed), time_or_omit(times.modified)};
  return futimens(fd, both) == 0 ? 0 : errno;
}

int set_folder_times(int base_fd, const std::vector<std::string>& names, const item_times_s& times) {
  if (!times.known() || names.empty()) return 0;
  int fd = base_fd;
  for (const std::string& name : names) {
    const int next = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const int error = errno;
    if (fd != base_fd) close(fd);
    if (next < 0) return error;
    fd = next;
  }
  const int result = set_times(fd, times);
  close(fd);
  return result;
}

}  // namespace platform
