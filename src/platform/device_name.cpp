#include "platform/device_name.h"

#include <dirent.h>
#include <sys/stat.h>

#include "platform/device.h"
#include "platform/drive_list.h"
#include "platform/partition_table.h"
#include "platform/sysfs_value.h"

namespace platform {

namespace {

bool fail(std::string* error, const std::string& text) {
  if (error) *error = text;
  return false;
}

bool parse_number(const std::string& text, uint64_t limit, uint64_t* value) {
  if (text.empty() || text.size() > 19 || text.find_first_not_of("0123456789") != std::string::npos)
    return false;
  *value = std::stoull(text);
  return *value <= limit;
}

std::string base_name(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }
std::string dir_name(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

// Partition `number` of the image or disk at `drive_path`, from the table we read ourselves.
bool locate_in_table(const std::string& drive_path, uint32_t number, device_location_s* at,
                     std::string* error, const std::string& name) {
  std::string why;
  std::unique_ptr<device> disk = device::open_path(drive_path, 0, 0, open_mode::read_only, &why);
  if (!disk) return fail(error, why);
  partition_table_s table = read_partition_table(*disk);
  at->sector_size = disk->is_block_device() ? 0 : table.sector_size;
  if (number == 0) {
    at->path = drive_path;
    return true;
  }
  for (const partition_s& p : table.partitions) {
    if (p.number != number) continue;
    at->path = drive_path;
    at->offset = p.start_sector * table.sector_size;
    at->length = p.sector_count * table.sector_size;
    at->partition = static_cast<int>(number);
    at->start_sector = at->offset / 512;
    return true;
  }
  return fail(error, name + ": " + drive_path + " has no partition " + std::to_string(number));
}

// Partition `number` of a listed drive: the kernel's partition node when there is one, else the
// window our own table reading gives (a loop device without partition scanning, an image).
bool locate_partition(int drive, uint32_t number, device_location_s* at, std::string* error,
                      const std::string& name) {
  std::vector<drive_s> all = drives();
  if (drive < 0 || drive >= static_cast<int>(all.size()))
    return fail(error, name + ": there is no drive " + std::to_string(drive));
  const drive_s& d = all[static_cast<size_t>(drive)];
  at->drive = drive;
  if (!d.image && number == 0) {
    at->path = d.path;
    return true;
  }
  if (!d.image) {
    std::string folder = sys_root() + "/block/" + d.sys_name;
    if (DIR* dir = opendir(folder.c_str())) {
      while (dirent* e = readdir(dir)) {
        uint64_t n = 0, start = 0;
        std::string entry = folder + "/" + e->d_name;
        if (e->d_name[0] == '.' || !read_sysfs_number(entry + "/partition", &n) || n != number) continue;
        read_sysfs_number(entry + "/start", &start);
        at->path = dir_name(d.path) + "/" + e->d_name;
        at->partition = static_cast<int>(number);
        at->start_sector = start;
        closedir(dir);
        return true;
      }
      closedir(dir);
    }
  }
  return locate_in_table(d.path, number, at, error, name);
}

// A partition node: its drive and number from sysfs (/sys/class/block/<name>/{partition,start}).
void locate_node(const std::string& path, device_location_s* at) {
  at->path = path;
  std::string node = base_name(path);
  std::string sys = sys_root() + "/class/block/" + node;
  uint64_t number = 0, start = 0;
  if (read_sysfs_number(sys + "/partition", &number)) {
    read_sysfs_number(sys + "/start", &start);
    std::string parent = base_name(dir_name(canonical_path(sys)));
    at->drive = find_drive(dir_name(path) + "/" + parent);
    at->partition = static_cast<int>(number);
    at->start_sector = start;
  } else {
    at->drive = find_drive(path);
  }
}

// "/dev/hd" + drive letters + partition number: the NTFS library's names (see library_device_name).
bool parse_library_name(const std::string& name, int* drive, uint32_t* number) {
  if (name.compare(0, 7, "/dev/hd") != 0) return false;
  size_t end = 7;
  int64_t n = 0;
  while (end < name.size() && name[end] >= 'a' && name[end] <= 'z' && n < (int64_t{1} << 24))
    n = n * 26 + (name[end++] - 'a' + 1);
  uint64_t partition = 0;
  if (end == 7 || !parse_number(name.substr(end), 255, &partition)) return false;
  *drive = static_cast<int>(n - 1);
  *number = static_cast<uint32_t>(partition);
  return true;
}

}  // namespace

std::string library_device_name(int drive, int partition) {
  std::string letters;
  for (int64_t n = int64_t{drive} + 1; n > 0; n = (n - 1) / 26)
    letters.insert(letters.begin(), static_cast<char>('a' + (n - 1) % 26));
  return "/dev/hd" + letters + std::to_string(partition);
}

bool split_image_partition(const std::string& name, std::string* image, uint32_t* number) {
  size_t hash = name.find_last_of('#');
  uint64_t n = 0;
  struct stat st {};
  if (hash == std::string::npos || hash == 0 || !parse_number(name.substr(hash + 1), 255, &n)) return false;
  if (stat(name.c_str(), &st) == 0) return false;
  *image = name.substr(0, hash);
  *number = static_cast<uint32_t>(n);
  return true;
}

bool locate_device(const std::string& name, device_location_s* at, std::string* error) {
  *at = {};
  int drive = -1;
  uint32_t number = 0;
  if (parse_library_name(name, &drive, &number) && drive < static_cast<int>(drives().size()))
    return locate_partition(drive, number, at, error, name);

  struct stat st {};
  if (stat(name.c_str(), &st) == 0) {
    if (S_ISBLK(st.st_mode)) {
      locate_node(name, at);
      return true;
    }
    if (!S_ISREG(st.st_mode)) return fail(error, name + ": not a disk, partition or image file");
    if (!locate_in_table(name, 0, at, error, name)) return false;
    at->drive = find_drive(canonical_path(name));
    return true;
  }
  std::string image;
  if (split_image_partition(name, &image, &number) && stat(image.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    if (!locate_in_table(image, number, at, error, name)) return false;
    at->drive = find_drive(canonical_path(image));
    return true;
  }
  return fail(error, name + ": no such device, image or image partition");
}

}  // namespace platform
