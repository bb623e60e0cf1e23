#include "platform/same_disk.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <climits>
#include <cstdlib>
#include <fstream>

namespace platform {

namespace {

// The whole disk a block device number belongs to (itself when it is not a partition).
dev_t disk_of(dev_t device) {
  const std::string sys =
      "/sys/dev/block/" + std::to_string(major(device)) + ":" + std::to_string(minor(device));
  struct stat st {};
  if (stat((sys + "/partition").c_str(), &st) != 0) return device;
  std::ifstream parent(sys + "/../dev");
  unsigned maj = 0, min = 0;
  char colon = 0;
  if (parent >> maj >> colon >> min && colon == ':') return makedev(maj, min);
  return device;
}

// `path`, or its nearest existing parent when it does not exist.
bool stat_existing(std::string path, struct stat* st) {
  if (path.empty()) path = ".";
  while (stat(path.c_str(), st) != 0) {
    if (path == "." || path == "/") return false;
    const size_t slash = path.find_last_of('/');
    path = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  }
  return true;
}

}  // namespace

bool writes_onto_source(const std::string& path, const std::string& source) {
  struct stat src {
  }, out{};
  if (stat(source.c_str(), &src) != 0) return true;
  const bool exists = stat(path.c_str(), &out) == 0;
  if (exists && out.st_dev == src.st_dev && out.st_ino == src.st_ino) return true;
  if (!S_ISBLK(src.st_mode)) return false;
  const dev_t disk = disk_of(src.st_rdev);
  if (exists && S_ISBLK(out.st_mode)) return disk_of(out.st_rdev) == disk;
  if (!exists && !stat_existing(path, &out)) return true;
  return disk_of(out.st_dev) == disk;
}

}  // namespace platform
