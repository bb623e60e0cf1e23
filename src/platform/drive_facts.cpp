#include "platform/drive_facts.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <linux/hdreg.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/device.h"
#include "platform/drive_list.h"
#include "platform/partition_table.h"
#include "platform/sysfs_value.h"

namespace platform {

namespace {

void query_block(const drive_s& d, drive_facts_s& f) {
  int fd = ::open(d.path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd >= 0) {
    uint64_t bytes = 0;
    int logical = 0, read_only = 0;
    f.known = ioctl(fd, BLKGETSIZE64, &bytes) == 0;
    f.size = bytes;
    if (ioctl(fd, BLKSSZGET, &logical) == 0 && logical >= 512)
      f.bytes_per_sector = static_cast<uint32_t>(logical);
    f.writable = ioctl(fd, BLKROGET, &read_only) == 0 && read_only == 0;
    hd_geometry geo{};
    if (ioctl(fd, HDIO_GETGEO, &geo) == 0 && geo.heads != 0 && geo.sectors != 0) {
      f.heads = geo.heads;
      f.sectors_per_track = geo.sectors;
    }
    close(fd);
  } else {
    // Not ours to open (no rights, no medium): sysfs still tells size and sector size.
    f.read_error = std::strerror(errno);
    std::string folder = sys_root() + "/block/" + d.sys_name;
    uint64_t sectors = 0, logical = 0;
    f.known = read_sysfs_number(folder + "/size", &sectors) && sectors <= UINT64_MAX / 512;
    f.size = f.known ? sectors * 512 : 0;
    if (read_sysfs_number(folder + "/queue/logical_block_size", &logical) && logical >= 512 &&
        logical <= 65536)
      f.bytes_per_sector = static_cast<uint32_t>(logical);
    f.writable = false;
  }
  f.ready = f.known && f.size != 0;
}

void query_image(const drive_s& d, drive_facts_s& f) {
  std::unique_ptr<device> image = device::open_path(d.path, 0, 0);
  if (!image) return;
  f.known = true;
  f.size = image->size();
  f.ready = f.size != 0;
  f.bytes_per_sector = read_partition_table(*image).sector_size;
  f.writable = access(d.path.c_str(), W_OK) == 0;
}

}  // namespace

drive_facts_s query_drive(int number) {
  drive_facts_s f;
  std::vector<drive_s> all = drives();
  if (number < 0 || number >= static_cast<int>(all.size())) return f;
  const drive_s& d = all[static_cast<size_t>(number)];
  f.path = d.path;
  f.image = d.image;
  if (d.image)
    query_image(d, f);
  else
    query_block(d, f);
  return f;
}

}  // namespace platform
