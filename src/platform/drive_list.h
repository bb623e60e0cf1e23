#pragma once
#include <string>
#include <vector>

namespace platform {

// The numbered drive list of the process: whole-disk block devices from sysfs in natural name
// order, then attached image files. The index is the drive number everywhere (a volume's
// disk_number, the NTFS library's "/dev/hd…" names). Thread-safe.

struct drive_s {
  std::string path;      // device node ("/dev/sdb") or the image's absolute path
  std::string sys_name;  // name under /sys/block ("sdb"); empty for an image
  bool image = false;
};

// Snapshot of the list. The disks are read from sysfs on first use and by rescan_disks().
std::vector<drive_s> drives();

// Re-reads the disks (attached images stay, after them).
void rescan_disks();

// Reads sysfs from `sys_root` and names nodes under `dev_dir` from now on, then rescans: tests
// feed a recorded tree this way. Attached images are dropped.
void set_system_roots(const std::string& sys_root, const std::string& dev_dir);

// The sysfs root the list was read from ("/sys" unless a test recorded its own).
std::string sys_root();

// Attaches an image file as a drive; returns its drive number, the same one again for the same
// file (compared by its canonical absolute path). A disk already in the list returns its number.
// -1 with *error set when the path is not a readable regular file.
int attach_image(const std::string& path, std::string* error = nullptr);

// Drive number of a drive path exactly as listed, else -1.
int find_drive(const std::string& path);

// Whole-disk names under a /sys/block folder that are drives, in natural order
// (sda < sdb < sdz < sdaa, nvme0n2 < nvme0n10): sd, hd, vd, xvd, nvme…n…, mmcblk, and loop devices
// with a backing file; never ram, zram, sr, dm, md, mmcblk boot or rpmb areas.
std::vector<std::string> list_disk_names(const std::string& sys_block);

// The canonical absolute form of an existing path; empty when it does not resolve.
std::string canonical_path(const std::string& path);

}  // namespace platform
