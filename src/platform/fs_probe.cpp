#include "platform/fs_probe.h"

#include <blkid/blkid.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/container_image.h"
#include "platform/device.h"

namespace platform {

namespace {

// What blkid is given of a volume inside a container: the file-system identifiers and, on
// volumes of a few gigabytes, their labels lie in it.
constexpr uint64_t container_head = 8ull << 20;

// blkid reads through a file descriptor; a container's disk is no such file. Its window is laid
// into a sparse memory file of the window's size, the head copied in and the rest left as holes.
int container_window(const std::string& path, uint64_t offset, uint64_t length) {
  std::unique_ptr<device> dev = device::open_path(path, offset, length);
  if (!dev) return -1;
  const int fd = memfd_create("tovadrin-probe", MFD_CLOEXEC);
  if (fd < 0) return -1;
  std::vector<char> head(static_cast<size_t>(std::min(dev->size(), container_head)));
  const int64_t n = dev->read(0, head.data(), head.size());
  if (ftruncate(fd, static_cast<off_t>(dev->size())) != 0 || n < 0 ||
      pwrite(fd, head.data(), static_cast<size_t>(n), 0) != n) {
    close(fd);
    return -1;
  }
  return fd;
}

std::string value(blkid_probe probe, const char* name) {
  const char* text = nullptr;
  return blkid_probe_lookup_value(probe, name, &text, nullptr) == 0 && text ? text : "";
}

}  // namespace

bool probe_file_system(const std::string& path, uint64_t offset, uint64_t length, fs_probe_s* result) {
  *result = {};
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  if (detect_container(fd) != container_kind::none) {
    close(fd);
    fd = container_window(path, offset, length);
    if (fd < 0) return false;
    offset = 0;
  }
  blkid_probe probe = blkid_new_probe();
  bool ok = probe && blkid_probe_set_device(probe, fd, static_cast<blkid_loff_t>(offset),
                                            static_cast<blkid_loff_t>(length)) == 0;
  if (ok) {
    blkid_probe_enable_superblocks(probe, 1);
    blkid_probe_set_superblocks_flags(probe, BLKID_SUBLKS_TYPE | BLKID_SUBLKS_VERSION | BLKID_SUBLKS_LABEL);
    blkid_probe_enable_partitions(probe, 0);
    if (blkid_do_safeprobe(probe) == 0) {
      result->type = value(probe, "TYPE");
      result->version = value(probe, "VERSION");
      result->label = value(probe, "LABEL");
    }
  }
  if (probe) blkid_free_probe(probe);
  close(fd);
  return ok;
}

}  // namespace platform
