#include "platform/output_dir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

namespace {

constexpr int folder_flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

// mkdir -p, following links: the destination itself is the user's choice.
int make_path(const std::string& path) {
  for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string part = path.substr(0, slash);
    if (!part.empty() && mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return errno;
    if (slash == std::string::npos) return 0;
  }
}

}  // namespace

output_dir::~output_dir() {
  if (fd_ >= 0) close(fd_);
}

output_dir::output_dir(output_dir&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

output_dir& output_dir::operator=(output_dir&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

output_dir output_dir::open_root(const std::string& path, int* error) {
  if (const int made = make_path(path); made != 0) return *error = made, output_dir();
  const int fd = open(path.c_str(), folder_flags);
  if (fd < 0) *error = errno;
  return output_dir(fd);
}

output_dir output_dir::enter(const std::string& name, bool* created, int* error) const {
  *created = mkdirat(fd_, name.c_str(), 0755) == 0;
  if (!*created && errno != EEXIST) return *error = errno, output_dir();
  const int fd = openat(fd_, name.c_str(), folder_flags | O_NOFOLLOW);
  if (fd < 0) *error = errno;
  return output_dir(fd);
}

output_dir output_dir::make(const std::string& name, int* error) const {
  if (mkdirat(fd_, name.c_str(), 0755) != 0) return *error = errno, output_dir();
  const int fd = openat(fd_, name.c_str(), folder_flags | O_NOFOLLOW);
  if (fd < 0) *error = errno;
  return output_dir(fd);
}

int output_dir::create_file(const std::string& name, int* error) const {
  const int fd = openat(fd_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) *error = errno;
  return fd;
}

bool output_dir::is_link(const std::string& name) const {
  struct stat at {};
  return fstatat(fd_, name.c_str(), &at, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(at.st_mode);
}

void output_dir::remove_file(const std::string& name) const { unlinkat(fd_, name.c_str(), 0); }

int write_all(int fd, const void* data, size_t size) {
  const auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = write(fd, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : EIO;
    bytes += n;
    size -= static_cast<size_t>(n);
  }
  return 0;
}

}  // namespace platform
