#include "platform/device.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/container_image.h"
#include "platform/device_name.h"
#include "platform/device_user.h"

namespace platform {

namespace {

void set_error(std::string* error, const std::string& text) {
  if (error) *error = text;
}

}  // namespace

device::~device() {
  container_.reset();
  if (fd_ >= 0) close(fd_);
}

bool device::open_container_of(device& dev, std::string* error) {
  const container_kind kind = detect_container(dev.fd_);
  if (kind == container_kind::none) return true;
  if (dev.mode_ == open_mode::read_write) {
    set_error(error, dev.path_ + ": a " + container_name(kind) +
                         " image opens only for reading; convert it to a raw image to change it");
    return false;
  }
  dev.container_ = open_container(dev.path_, kind, error);
  return dev.container_ != nullptr;
}

std::unique_ptr<device> device::open(const std::string& name, open_mode mode, std::string* error) {
  device_location_s at;
  if (!locate_device(name, &at, error)) return nullptr;
  std::unique_ptr<device> dev = open_path(at.path, at.offset, at.length, mode, error);
  if (dev && at.sector_size != 0) dev->sector_size_ = at.sector_size;
  return dev;
}

std::unique_ptr<device> device::open_path(const std::string& path, uint64_t offset, uint64_t length,
                                          open_mode mode, std::string* error) {
  int flags = (mode == open_mode::read_write ? O_RDWR : O_RDONLY) | O_CLOEXEC;
  int fd = ::open(path.c_str(), flags);
  if (fd < 0) {
    set_error(error, path + ": " + std::strerror(errno));
    return nullptr;
  }
  std::unique_ptr<device> dev(new device());
  dev->fd_ = fd;
  dev->mode_ = mode;
  dev->path_ = path;
  dev->faults_ = device_faults_for(path);
  dev->policy_ = mode == open_mode::read_only && dev->faults_.read_policy;
  dev->unreadable_ = unreadable_map_for(path);
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    set_error(error, path + ": " + std::strerror(errno));
    return nullptr;
  }
  uint64_t total = 0;
  if (S_ISBLK(st.st_mode)) {
    dev->block_device_ = true;
    if (ioctl(fd, BLKGETSIZE64, &total) != 0) total = 0;
    int logical = 0;
    if (ioctl(fd, BLKSSZGET, &logical) == 0 && logical >= 512)
      dev->sector_size_ = static_cast<uint32_t>(logical);
  } else if (S_ISREG(st.st_mode)) {
    total = static_cast<uint64_t>(st.st_size);
    if (!open_container_of(*dev, error)) return nullptr;
    if (dev->container_) total = dev->container_->size();
  } else {
    set_error(error, path + ": not a disk, partition or image file");
    return nullptr;
  }
  if (offset > total) offset = total;
  uint64_t available = total - offset;
  dev->offset_ = offset;
  dev->length_ = (length == 0 || length > available) ? available : length;
  return dev;
}

int64_t device::read_raw(uint64_t offset, void* buffer, size_t length) {
  const device_user use(user_, user_depth_);
  if (offset >= length_) return 0;
  if (length > length_ - offset) length = static_cast<size_t>(length_ - offset);
  if (faults_.reads) ++*faults_.reads;
  if (faults_.before_read) faults_.before_read();
  if (const int error = fault_of(offset_ + offset, length)) {
    errno = error;
    return -1;
  }
  auto* out = static_cast<char*>(buffer);
  size_t done = 0;
  if (container_) return container_->read(offset_ + offset, out, length);
  while (done < length) {
    ssize_t n = pread(fd_, out + done, length - done, static_cast<off_t>(offset_ + offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (n == 0) break;  // the underlying file shrank
    done += static_cast<size_t>(n);
  }
  return static_cast<int64_t>(done);
}

int64_t device::copy_to(uint64_t offset, int out_fd, size_t length) {
  const device_user use(user_, user_depth_);
  if (container_ || direct_ || offset >= length_) return 0;
  if (length > length_ - offset) length = static_cast<size_t>(length_ - offset);
  // Known bad sectors and a test's failing ranges take the read path, which knows what to do.
  if (unreadable_->overlaps(offset_ + offset, length) || fault_of(offset_ + offset, length) != 0) return 0;
  if (faults_.reads) ++*faults_.reads;
  if (faults_.before_read) faults_.before_read();
  auto at = static_cast<off_t>(offset_ + offset);
  size_t done = 0;
  while (done < length) {
    const ssize_t n = sendfile(out_fd, fd_, &at, length - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // refused, failed or the file ended: the caller goes on by reading
    done += static_cast<size_t>(n);
  }
  return static_cast<int64_t>(done);
}

int64_t device::write(uint64_t offset, const void* buffer, size_t length) {
  const device_user use(user_, user_depth_);
  if (mode_ != open_mode::read_write) {
    errno = EBADF;
    return -1;
  }
  if (offset > length_ || length > length_ - offset) {
    errno = ENOSPC;
    return -1;
  }
  if (faults_.write_error) {
    errno = faults_.write_error;
    return -1;
  }
  if (faults_.writes_lost) return static_cast<int64_t>(length);
  const auto* in = static_cast<const char*>(buffer);
  size_t done = 0;
  while (done < length) {
    ssize_t n = pwrite(fd_, in + done, length - done, static_cast<off_t>(offset_ + offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    done += static_cast<size_t>(n);
  }
  return static_cast<int64_t>(done);
}

bool device::sync() { return fsync(fd_) == 0; }

bool device::medium_present() const {
  if (block_device_) {
    uint64_t bytes = 0;
    return ioctl(fd_, BLKGETSIZE64, &bytes) == 0 && bytes != 0;
  }
  struct stat st {};
  return fstat(fd_, &st) == 0 && st.st_size > 0;
}

uint64_t device::size_now() const {
  if (container_) return length_;  // the file's own size is not the disk's
  uint64_t bytes = 0;
  struct stat st {};
  if (block_device_ ? ioctl(fd_, BLKGETSIZE64, &bytes) != 0 : fstat(fd_, &st) != 0) return length_;
  if (!block_device_) bytes = static_cast<uint64_t>(st.st_size);
  return bytes <= offset_ ? 0 : std::min(length_, bytes - offset_);
}

bool device::set_direct_io(bool on) {
  if (!block_device_) return false;
  int flags = fcntl(fd_, F_GETFL);
  if (flags < 0) return false;
  flags = on ? (flags | O_DIRECT) : (flags & ~O_DIRECT);
  if (fcntl(fd_, F_SETFL, flags) != 0) return false;
  direct_ = on;
  return true;
}

int device::reread_partition_table() {
  if (faults_.reread_error) return faults_.reread_error;
  if (!block_device_) return 0;
  if (ioctl(fd_, BLKRRPART) == 0) return 0;
  return errno;
}

}  // namespace platform
