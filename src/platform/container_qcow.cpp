// QCOW2 (and QCOW1) images: our own reading of the header and the L1/L2 tables says where each
// cluster lies; libqcow decompresses and reads the clusters that lie wholly inside the file.
// Clusters the image does not hold come from its backing file: another QCOW image, a raw image
// (a common set-up of QEMU) or another container. libqcow reads an image with a backing file only
// when its parent is a QCOW image it reads too; below any other backing file the image's own
// clusters are read here (as stored, or inflated), within the same bounds.
#include <fcntl.h>
#include <libqcow.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/container_formats.h"
#include "platform/container_qcow_tables.h"

namespace platform {

namespace {

// Longer chains than this are taken for a loop of files naming each other.
constexpr int deepest_chain = 32;

bool fail(std::string* error, const std::string& text) {
  if (error) *error = text;
  return false;
}

// Opens a regular file or block device for reading without waiting on it, with its size; -1 with
// *why otherwise.
int open_sized(const std::string& path, uint64_t* size, std::string* why) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return *why = std::strerror(errno), -1;
  struct stat st {};
  if (fstat(fd, &st) != 0 || (!S_ISREG(st.st_mode) && !S_ISBLK(st.st_mode))) {
    *why = "not a regular file or block device";
    close(fd);
    return -1;
  }
  *size = static_cast<uint64_t>(st.st_size);
  if (S_ISBLK(st.st_mode) && ioctl(fd, BLKGETSIZE64, size) != 0) *size = 0;
  return fd;
}

bool read_exact(int fd, uint64_t offset, void* buffer, size_t length) {
  auto* out = static_cast<char*>(buffer);
  for (size_t done = 0; done < length;) {
    const ssize_t n = pread(fd, out + done, length - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// A raw image as a backing file: its bytes as they are; past its end the disk reads as zeros.
class raw_backing final : public container_image {
 public:
  raw_backing(int fd, uint64_t size) : container_image(container_kind::none), fd_(fd) { size_ = size; }
  ~raw_backing() override { close(fd_); }
  raw_backing(const raw_backing&) = delete;
  raw_backing& operator=(const raw_backing&) = delete;

 protected:
  int64_t read_at(uint64_t offset, void* buffer, size_t length) override {
    // Shorter than when it was opened: what is gone is unreadable, not zeros.
    return read_exact(fd_, offset, buffer, length) ? static_cast<int64_t>(length) : -1;
  }

 private:
  int fd_;
};

class qcow_image final : public container_image {
 public:
  qcow_image() : container_image(container_kind::qcow) {}
  ~qcow_image() override {
    if (file_) {
      libqcow_file_close(file_, nullptr);
      libqcow_file_free(&file_, nullptr);
    }
    if (fd_ >= 0) close(fd_);
  }
  qcow_image(const qcow_image&) = delete;
  qcow_image& operator=(const qcow_image&) = delete;

  bool open(const std::string& path, int depth, std::string* error);
  bool knows_missing_parts() const override { return true; }

 protected:
  int64_t read_at(uint64_t offset, void* buffer, size_t length) override;

 private:
  bool open_library(const std::string& path, std::string* error);
  bool open_backing(const std::string& path, int depth, std::string* error);
  int64_t read_backing(uint64_t offset, char* out, size_t length);
  // Reads [offset, offset + length) of one stored cluster without the library.
  int64_t read_stored(const qcow_tables::cluster_s& cluster, uint64_t index, uint64_t offset, char* out,
                      size_t length);

  int fd_ = -1;
  qcow_tables tables_;
  libqcow_file_t* file_ = nullptr;            // null: the clusters are read by read_stored
  std::unique_ptr<container_image> backing_;  // null: clusters the image lacks read as zeros
  std::vector<char> inflated_;                // the last compressed cluster read by read_stored
  uint64_t inflated_index_ = UINT64_MAX;
};

bool qcow_image::open(const std::string& path, int depth, std::string* error) {
  const std::string cannot = path + ": cannot be opened as a QCOW2 image (";
  std::string why;
  uint64_t file_size = 0;
  fd_ = open_sized(path, &file_size, &why);
  if (fd_ < 0) return fail(error, cannot + why + ")");
  const auto reader = [fd = fd_](uint64_t offset, void* buffer, size_t length) {
    return read_exact(fd, offset, buffer, length);
  };
  if (!tables_.open(reader, file_size, &why)) return fail(error, cannot + why + ")");
  size_ = tables_.disk_size();
  if (!open_backing(path, depth, error)) return false;
  // libqcow refuses to read an image whose backing file it has not been given as a QCOW image.
  const auto* parent = dynamic_cast<const qcow_image*>(backing_.get());
  if (!tables_.backing_name().empty() && !(parent && parent->file_)) return true;
  if (!open_library(path, error)) return false;
  if (parent && libqcow_file_set_parent_file(file_, parent->file_, nullptr) != 1)
    return fail(error, path + ": its backing file " + tables_.backing_name() + " does not fit it");
  return true;
}

bool qcow_image::open_library(const std::string& path, std::string* error) {
  libqcow_error_t* failure = nullptr;
  if (libqcow_file_initialize(&file_, &failure) != 1 ||
      libqcow_file_open(file_, path.c_str(), LIBQCOW_OPEN_READ, &failure) != 1) {
    const std::string why =
        take_library_error<libqcow_error_t, libqcow_error_backtrace_sprint, libqcow_error_free>(&failure);
    if (file_) libqcow_file_free(&file_, nullptr);
    return fail(error, path + ": cannot be opened as a QCOW2 image (" + why + ")");
  }
  size64_t bytes = 0;
  if (libqcow_file_get_media_size(file_, &bytes, nullptr) != 1 || bytes != tables_.disk_size())
    return fail(error, path + ": the size of its disk cannot be read");
  return true;
}

bool qcow_image::open_backing(const std::string& path, int depth, std::string* error) {
  const std::string& named = tables_.backing_name();
  if (named.empty()) return true;
  if (depth + 1 >= deepest_chain) return fail(error, path + ": its chain of backing files does not end");
  const std::string at = locate_parent(path, named);
  // Looked at before it is opened: opening a FIFO or a terminal would wait for ever.
  struct stat st {};
  if (stat(at.c_str(), &st) != 0)
    return fail(error, path + ": its backing file " + named + " is missing (looked for " + at + ")");
  if (!S_ISREG(st.st_mode) && !S_ISBLK(st.st_mode))
    return fail(error, path + ": its backing file " + named + " (" + at + ") is " +
                           file_type_text(st.st_mode) + ", not a disk image");
  std::string why;
  uint64_t size = 0;
  const int fd = open_sized(at, &size, &why);
  if (fd < 0) return fail(error, path + ": its backing file " + at + " cannot be opened (" + why + ")");
  const std::string& format = tables_.backing_format();
  const container_kind kind = format == "raw" ? container_kind::none : detect_container(fd);
  if (kind == container_kind::none) {
    if (!format.empty() && format != "raw") {
      close(fd);
      return fail(error, path + ": its backing file " + at + " is not a " + format + " image");
    }
    backing_ = std::make_unique<raw_backing>(fd, size);
    return true;
  }
  close(fd);
  if (kind == container_kind::qcow) {
    auto parent = std::make_unique<qcow_image>();
    if (!parent->open(at, depth + 1, &why)) return fail(error, path + ": " + why);
    backing_ = std::move(parent);
    return true;
  }
  backing_ = open_container(at, kind, &why);
  return backing_ ? true : fail(error, path + ": " + why);
}

int64_t qcow_image::read_at(uint64_t offset, void* buffer, size_t length) {
  auto* out = static_cast<char*>(buffer);
  const uint64_t cluster_size = tables_.cluster_size();
  const uint64_t index = offset / cluster_size;
  size_t n = static_cast<size_t>(std::min<uint64_t>(length, cluster_size - offset % cluster_size));
  const qcow_tables::cluster_s cluster = tables_.locate(index);
  switch (cluster.where) {
    case qcow_tables::place::missing:
      return -1;
    case qcow_tables::place::zero:
      std::memset(out, 0, n);
      return static_cast<int64_t>(n);
    case qcow_tables::place::absent:
      return read_backing(offset, out, n);
    case qcow_tables::place::data:
    case qcow_tables::place::compressed:
      break;
  }
  if (!file_) return read_stored(cluster, index, offset, out, n);
  // The library reads a run of clusters this file holds in one call.
  for (uint64_t next = index + 1; n < length; ++next) {
    const qcow_tables::place where = tables_.locate(next).where;
    if (where != qcow_tables::place::data && where != qcow_tables::place::compressed) break;
    n += static_cast<size_t>(std::min<uint64_t>(length - n, cluster_size));
  }
  const ssize_t got =
      libqcow_file_read_buffer_at_offset(file_, out, n, static_cast<off64_t>(offset), nullptr);
  return got == static_cast<ssize_t>(n) ? got : -1;
}

int64_t qcow_image::read_stored(const qcow_tables::cluster_s& cluster, uint64_t index, uint64_t offset,
                                char* out, size_t length) {
  const uint64_t cluster_size = tables_.cluster_size(), within = offset % cluster_size;
  if (cluster.where == qcow_tables::place::data)
    return read_exact(fd_, cluster.offset + within, out, length) ? static_cast<int64_t>(length) : -1;
  if (inflated_index_ != index) {
    // A raw deflate stream (no header, a 4 KiB window, as the format's makers write it) that must
    // fill the cluster exactly. zstd clusters cannot be read: unreadable.
    inflated_index_ = UINT64_MAX;
    if (!tables_.deflate_compressed()) return -1;
    std::vector<unsigned char> packed(cluster.length);
    if (!read_exact(fd_, cluster.offset, packed.data(), packed.size())) return -1;
    inflated_.resize(cluster_size);
    z_stream stream{};
    if (inflateInit2(&stream, -12) != Z_OK) return -1;
    stream.next_in = packed.data();
    stream.avail_in = static_cast<uInt>(packed.size());
    stream.next_out = reinterpret_cast<unsigned char*>(inflated_.data());
    stream.avail_out = static_cast<uInt>(inflated_.size());
    const int result = inflate(&stream, Z_FINISH);
    const bool filled = (result == Z_STREAM_END || result == Z_BUF_ERROR) && stream.avail_out == 0;
    inflateEnd(&stream);
    if (!filled) return -1;
    inflated_index_ = index;
  }
  std::memcpy(out, inflated_.data() + within, length);
  return static_cast<int64_t>(length);
}

int64_t qcow_image::read_backing(uint64_t offset, char* out, size_t length) {
  int64_t got = 0;
  if (backing_) {
    got = backing_->read(offset, out, length);
    if (got < 0) return -1;
  }
  // Past the end of a shorter backing file, or without one, the disk reads as zeros.
  std::memset(out + got, 0, length - static_cast<size_t>(got));
  return static_cast<int64_t>(length);
}

}  // namespace

std::unique_ptr<container_image> open_qcow(const std::string& path, std::string* error) {
  auto image = std::make_unique<qcow_image>();
  if (!image->open(path, 0, error)) return nullptr;
  return image;
}

}  // namespace platform
