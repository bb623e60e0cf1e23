#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// What the system tells about one volume, before any listing rule is applied. Discovery turns
// these into its records; tests feed recorded ones.
struct volume_facts_s {
  std::string device_name;  // device node, "IMAGE#N", or the path of an unpartitioned image
  std::string fs_type;      // blkid TYPE, or the mount's type when the device cannot be read
  std::string fs_version;   // blkid VERSION ("FAT32")
  std::string label;
  bool boot_from_backup = false;         // the boot sector is broken; the type is that of its sound backup
  std::vector<std::string> mount_paths;  // mount points in mountinfo order
  bool removable = false;                // removable medium, USB or MMC transport, or an image file
  bool optical = false;
  bool readable = false;   // its drive can be opened for reading (root, group disk, an image)
  std::string read_error;  // why its drive cannot be opened for reading ("Permission denied")
  uint64_t size_bytes = 0;
  bool sizes_known = false;  // statvfs of the first mount path answered
  uint64_t total_bytes = 0;
  uint64_t free_bytes = 0;
  int partition_number = -1;  // 0 = whole-drive file system
  int disk_number = -1;       // drive number
  uint64_t start_sector = 0;  // first 512-byte sector on the drive
};

// Volumes of every drive in the drive list: partitions and whole-disk file systems of the disks
// (sysfs, libblkid, mountinfo, statvfs), then those of the attached images. nullopt when the
// block devices cannot be walked at all (no sysfs).
std::optional<std::vector<volume_facts_s>> gather_volume_facts(
    const std::string& mountinfo = "/proc/self/mountinfo");

// Volumes of one drive: its partitions, or the drive itself when it has none.
std::vector<volume_facts_s> drive_volume_facts(int drive,
                                               const std::string& mountinfo = "/proc/self/mountinfo");

}  // namespace platform
