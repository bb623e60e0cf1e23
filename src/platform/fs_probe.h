#pragma once
#include <cstdint>
#include <string>

namespace platform {

// What libblkid recognises in a byte window of a device or image.
struct fs_probe_s {
  std::string type;     // blkid TYPE ("vfat", "ntfs", "exfat", ...); empty when nothing is recognised
  std::string version;  // blkid VERSION ("FAT32", ...)
  std::string label;
};

// Probes [offset, offset + length) of `path` (length 0 = to the end). False when it cannot be read.
bool probe_file_system(const std::string& path, uint64_t offset, uint64_t length, fs_probe_s* result);

}  // namespace platform
