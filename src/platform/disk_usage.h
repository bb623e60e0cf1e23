#pragma once
#include <string>

namespace platform {

// Names the first part of a disk that is in use: the disk itself or one of its partitions when it
// is mounted, used as swap or held by another block device (device-mapper, RAID). `path` is a
// whole-disk device node or an image file, whose loop devices are checked. Empty when nothing is.
std::string busy_part_of(const std::string& path);

}  // namespace platform
