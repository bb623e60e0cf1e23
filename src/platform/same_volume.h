#pragma once
#include <string>

namespace platform {

// Whether `path` (or, when it does not exist yet, its nearest existing parent) lies on the file
// system of a volume: the block device `device_node`, or the volume mounted at `mount_path`.
// Image files and names that are neither are never that volume.
bool lies_on_volume(const std::string& path, const std::string& device_node, const std::string& mount_path);

}  // namespace platform
