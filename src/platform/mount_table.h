#pragma once
#include <string>
#include <vector>

namespace platform {

// One line of /proc/self/mountinfo that mounts a file system's root.
struct mount_s {
  unsigned major = 0, minor = 0;  // the mounted block device
  std::string mount_point;        // octal escapes (\040 ...) decoded
  std::string fs_type;            // "vfat", "ntfs3", "fuseblk", ...
  std::string source;             // what was mounted: "/dev/sdb1", an image file a FUSE driver reads
};

// Parses mountinfo text; lines that mount a subfolder (bind mounts) or do not parse are left out.
std::vector<mount_s> parse_mountinfo(const std::string& text);

// Reads and parses a mountinfo file ("/proc/self/mountinfo"); empty when it cannot be read.
std::vector<mount_s> read_mountinfo(const std::string& path = "/proc/self/mountinfo");

}  // namespace platform
