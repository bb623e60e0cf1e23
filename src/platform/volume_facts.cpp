#include "platform/volume_facts.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/backup_boot.h"
#include "platform/device.h"
#include "platform/drive_list.h"
#include "platform/fs_probe.h"
#include "platform/mount_table.h"
#include "platform/partition_table.h"
#include "platform/sysfs_value.h"

namespace platform {

namespace {

// Extended-partition containers show up in sysfs as one or two sectors; nothing scannable fits.
constexpr uint64_t min_volume_sectors = 3;

// Facts every volume of one drive shares.
struct drive_context_s {
  int number = -1;
  bool removable = false;
  bool readable = false;
  std::string read_error;
  const std::vector<mount_s>* mounts = nullptr;
};

void add_mounts(volume_facts_s& v, const std::string& sys_entry, const drive_context_s& drive) {
  std::string numbers = read_sysfs_word(sys_entry + "/dev");
  unsigned major = 0, minor = 0;
  if (std::sscanf(numbers.c_str(), "%u:%u", &major, &minor) != 2) return;
  for (const mount_s& m : *drive.mounts) {
    if (m.major != major || m.minor != minor) continue;
    v.mount_paths.push_back(m.mount_point);
    if (v.fs_type.empty() && m.fs_type != "fuseblk") v.fs_type = m.fs_type == "ntfs3" ? "ntfs" : m.fs_type;
  }
}

// Sizes: statvfs of the first mount point; an unmounted volume has its size and nothing free.
void add_sizes(volume_facts_s& v) {
  if (v.mount_paths.empty()) {
    v.total_bytes = v.size_bytes;
    return;
  }
  struct statvfs s {};
  if (statvfs(v.mount_paths.front().c_str(), &s) != 0) return;
  v.sizes_known = true;
  v.total_bytes = static_cast<uint64_t>(s.f_blocks) * s.f_frsize;
  v.free_bytes = static_cast<uint64_t>(s.f_bfree) * s.f_frsize;
}

// What libblkid does not recognise may still be a volume: one whose boot sector is broken is known
// by a sound backup of it, one whose boot sector is sound but whose other structures are not (an
// NTFS master file table overwritten) by that boot sector, so an engine can read what is left.
void probe_boot_sectors(volume_facts_s& v, const std::string& path, uint64_t offset, uint64_t length) {
  std::unique_ptr<device> volume = device::open_path(path, offset, length);
  if (!volume) return;
  const boot_state_s state = read_boot_state(*volume);
  const boot_kind_e kind = state.backup ? state.backup.kind : state.main;
  if (kind == boot_kind_e::none) return;
  v.fs_type = kind == boot_kind_e::ntfs ? "ntfs" : kind == boot_kind_e::exfat ? "exfat" : "vfat";
  v.fs_version = kind == boot_kind_e::fat32 ? "FAT32" : "";
  v.boot_from_backup = static_cast<bool>(state.backup);
}

void probe(volume_facts_s& v, const std::string& path, uint64_t offset, uint64_t length) {
  fs_probe_s found;
  if (!probe_file_system(path, offset, length, &found)) return;
  if (found.type.empty()) return probe_boot_sectors(v, path, offset, length);
  v.fs_type = found.type;
  v.fs_version = found.version;
  v.label = found.label;
}

volume_facts_s node_volume(const drive_context_s& drive, const std::string& node,
                           const std::string& sys_entry, int partition) {
  volume_facts_s v;
  v.device_name = node;
  v.removable = drive.removable;
  v.readable = drive.readable;
  v.read_error = drive.read_error;
  v.disk_number = drive.number;
  v.partition_number = partition;
  v.size_bytes = sysfs_number_or_zero(sys_entry + "/size") * 512;
  v.start_sector = partition == 0 ? 0 : sysfs_number_or_zero(sys_entry + "/start");
  probe(v, node, 0, 0);
  add_mounts(v, sys_entry, drive);
  add_sizes(v);
  return v;
}

void disk_volumes(const drive_s& d, drive_context_s& drive, std::vector<volume_facts_s>& out) {
  std::string folder = sys_root() + "/block/" + d.sys_name;
  std::string node_dir = d.path.substr(0, d.path.find_last_of('/') + 1);
  drive.removable = sysfs_number_or_zero(folder + "/removable") == 1;
  std::string device_path = canonical_path(folder);
  if (device_path.find("/usb") != std::string::npos || device_path.find("/mmc") != std::string::npos)
    drive.removable = true;
  drive.readable = geteuid() == 0;
  if (!drive.readable) {
    int fd = ::open(d.path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    drive.readable = fd >= 0;
    drive.read_error = fd >= 0 ? std::string() : std::strerror(errno);
    if (fd >= 0) close(fd);
  }
  std::vector<std::pair<uint64_t, std::string>> parts;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* e = readdir(dir)) {
      std::string entry = folder + "/" + e->d_name;
      uint64_t number = sysfs_number_or_zero(entry + "/partition");
      if (e->d_name[0] != '.' && number != 0 && sysfs_number_or_zero(entry + "/size") >= min_volume_sectors)
        parts.emplace_back(number, e->d_name);
    }
    closedir(dir);
  }
  std::sort(parts.begin(), parts.end());
  for (const auto& [number, name] : parts)
    out.push_back(node_volume(drive, node_dir + name, folder + "/" + name, static_cast<int>(number)));
  if (!parts.empty()) return;
  volume_facts_s whole = node_volume(drive, d.path, folder, 0);
  if (!whole.fs_type.empty() || !whole.mount_paths.empty()) out.push_back(std::move(whole));
}

volume_facts_s image_volume(const drive_s& d, int drive, const partition_s* p, uint32_t sector_size) {
  volume_facts_s v;
  v.removable = true;  // an image needs no rights, so it is listed like removable media
  v.readable = true;
  v.disk_number = drive;
  v.device_name = p ? d.path + "#" + std::to_string(p->number) : d.path;
  v.partition_number = p ? static_cast<int>(p->number) : 0;
  uint64_t offset = p ? p->start_sector * sector_size : 0;
  v.start_sector = offset / 512;
  v.size_bytes = p ? p->sector_count * sector_size : 0;
  probe(v, d.path, offset, v.size_bytes);
  if (!p) {
    std::unique_ptr<device> whole = device::open_path(d.path, 0, 0);
    v.size_bytes = whole ? whole->size() : 0;
  }
  add_sizes(v);
  return v;
}

void image_volumes(const drive_s& d, int drive, std::vector<volume_facts_s>& out) {
  std::unique_ptr<device> image = device::open_path(d.path, 0, 0);
  if (!image) return;
  partition_table_s table = read_partition_table(*image);
  size_t before = out.size();
  for (const partition_s& p : table.partitions)
    if (!is_extended_type(p.type)) out.push_back(image_volume(d, drive, &p, table.sector_size));
  if (out.size() == before) out.push_back(image_volume(d, drive, nullptr, table.sector_size));
}

void drive_volumes(const std::vector<drive_s>& all, int number, const std::vector<mount_s>& mounts,
                   std::vector<volume_facts_s>& out) {
  drive_context_s drive;
  drive.number = number;
  drive.mounts = &mounts;
  const drive_s& d = all[static_cast<size_t>(number)];
  if (d.image)
    image_volumes(d, number, out);
  else
    disk_volumes(d, drive, out);
}

}  // namespace

std::optional<std::vector<volume_facts_s>> gather_volume_facts(const std::string& mountinfo) {
  if (DIR* dir = opendir((sys_root() + "/block").c_str()))
    closedir(dir);
  else
    return std::nullopt;
  std::vector<mount_s> mounts = read_mountinfo(mountinfo);
  std::vector<drive_s> all = drives();
  std::vector<volume_facts_s> out;
  for (size_t i = 0; i < all.size(); ++i) drive_volumes(all, static_cast<int>(i), mounts, out);
  return out;
}

std::vector<volume_facts_s> drive_volume_facts(int drive, const std::string& mountinfo) {
  std::vector<drive_s> all = drives();
  std::vector<volume_facts_s> out;
  if (drive >= 0 && drive < static_cast<int>(all.size()))
    drive_volumes(all, drive, read_mountinfo(mountinfo), out);
  return out;
}

}  // namespace platform
