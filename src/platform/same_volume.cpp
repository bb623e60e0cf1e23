#include "platform/same_volume.h"

#include <sys/stat.h>

namespace platform {

bool lies_on_volume(const std::string& path, const std::string& device_node, const std::string& mount_path) {
  std::string existing = path.empty() ? "." : path;
  struct stat at {};
  while (stat(existing.c_str(), &at) != 0) {
    if (existing == "." || existing == "/") return false;
    const size_t slash = existing.find_last_of('/');
    if (slash == std::string::npos)
      existing.assign(1, '.');
    else if (slash == 0)
      existing.assign(1, '/');
    else
      existing.resize(slash);
  }
  struct stat volume {};
  if (!device_node.empty() && stat(device_node.c_str(), &volume) == 0 && S_ISBLK(volume.st_mode) &&
      volume.st_rdev == at.st_dev)
    return true;
  return !mount_path.empty() && stat(mount_path.c_str(), &volume) == 0 && S_ISDIR(volume.st_mode) &&
         volume.st_dev == at.st_dev;
}

}  // namespace platform
