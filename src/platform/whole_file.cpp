#include "platform/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/output_dir.h"

namespace platform {

namespace {

std::string folder_of(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// The rename is only durable once the folder that holds the name is flushed too.
void sync_folder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

}  // namespace

whole_file::whole_file(std::string path) : path_(std::move(path)) {}

whole_file::~whole_file() { discard(); }

int whole_file::open() {
  discard();
  error_ = 0;
  std::vector<char> name(path_.begin(), path_.end());
  const char tail[] = ".partial-XXXXXX";
  name.insert(name.end(), tail, tail + sizeof tail);
  fd_ = mkostemp(name.data(), O_CLOEXEC);
  if (fd_ < 0) return error_ = errno;
  temporary_ = name.data();
  // A replaced file keeps its permissions; a new one gets the usual ones.
  struct stat old {};
  const mode_t mode = lstat(path_.c_str(), &old) == 0 && S_ISREG(old.st_mode) ? old.st_mode & 07777 : 0644;
  fchmod(fd_, mode);
  return 0;
}

int whole_file::write(const void* data, size_t size) {
  if (error_ == 0 && fd_ < 0) error_ = EBADF;
  if (error_ == 0) error_ = write_all(fd_, data, size);
  return error_;
}

int whole_file::commit() {
  if (error_ == 0 && fd_ < 0) error_ = EBADF;
  if (error_ == 0 && fsync(fd_) != 0) error_ = errno;
  if (error_ == 0 && close(fd_) != 0) error_ = errno;
  if (error_ == 0) fd_ = -1;
  if (error_ == 0 && rename(temporary_.c_str(), path_.c_str()) != 0) error_ = errno;
  if (error_ != 0) {
    discard();
    return error_;
  }
  temporary_.clear();
  sync_folder(folder_of(path_));
  return 0;
}

void whole_file::discard() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  if (!temporary_.empty()) unlink(temporary_.c_str());
  temporary_.clear();
}

int write_whole_file(const std::string& path, const void* data, size_t size) {
  whole_file file(path);
  if (const int error = file.open(); error != 0) return error;
  file.write(data, size);
  return file.commit();
}

std::string error_text(int error) { return std::strerror(error); }

}  // namespace platform
