#include "platform/disk_usage.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/mount_table.h"
#include "platform/sysfs_value.h"

namespace platform {

namespace {

struct block_part {
  std::string name;    // kernel name ("sdb1", "loop0p2")
  std::string number;  // "major:minor"
};

// A whole line: a loop device's backing file name may hold blanks.
std::string first_line(const std::string& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  return line;
}

std::vector<std::string> entries(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* entry = readdir(dir)) {
      std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
  }
  return names;
}

std::string real_path(const std::string& path) {
  char buffer[PATH_MAX];
  return realpath(path.c_str(), buffer) ? std::string(buffer) : path;
}

// The whole disk named `name` in /sys/class/block and the partitions below it.
void add_disk(const std::string& name, std::vector<block_part>& parts) {
  const std::string folder = "/sys/class/block/" + name;
  parts.push_back({name, read_sysfs_word(folder + "/dev")});
  for (const std::string& child : entries(folder)) {
    struct stat st {};
    if (stat((folder + "/" + child + "/partition").c_str(), &st) == 0) {
      parts.push_back({child, read_sysfs_word(folder + "/" + child + "/dev")});
    }
  }
}

std::vector<block_part> parts_of(const std::string& path) {
  std::vector<block_part> parts;
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return parts;
  if (S_ISBLK(st.st_mode)) {
    const std::string number = std::to_string(major(st.st_rdev)) + ":" + std::to_string(minor(st.st_rdev));
    const std::string sys = real_path("/sys/dev/block/" + number);
    add_disk(sys.substr(sys.rfind('/') + 1), parts);
  } else if (S_ISREG(st.st_mode)) {
    // An image may be attached through loop devices; each of them is the disk then.
    const std::string image = real_path(path);
    for (const std::string& name : entries("/sys/class/block")) {
      std::string backing = first_line("/sys/class/block/" + name + "/loop/backing_file");
      if (backing == image || backing == image + " (deleted)") add_disk(name, parts);
    }
  }
  return parts;
}

bool is_mounted(const block_part& part, const std::vector<mount_s>& mounts) {
  for (const mount_s& m : mounts) {
    if (std::to_string(m.major) + ":" + std::to_string(m.minor) == part.number) return true;
  }
  return false;
}

bool is_swap(const block_part& part) {
  std::ifstream swaps("/proc/swaps");
  std::string line;
  while (std::getline(swaps, line)) {
    std::string device;
    std::istringstream(line) >> device;
    if (device == "/dev/" + part.name) return true;
  }
  return false;
}

}  // namespace

std::string busy_part_of(const std::string& path) {
  const std::vector<mount_s> mounts = read_mountinfo();
  for (const block_part& part : parts_of(path)) {
    if (part.number.empty()) continue;
    if (is_mounted(part, mounts) || is_swap(part) ||
        !entries("/sys/class/block/" + part.name + "/holders").empty())
      return "/dev/" + part.name;
  }
  return {};
}

}  // namespace platform
