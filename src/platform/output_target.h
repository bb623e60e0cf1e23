#pragma once
#include <string>
#include <vector>

namespace platform {

// What writing a file at an output path would write over. Every file a command or the window
// writes (scan files, lists, maps, images, backups, recovered files) passes this one check first.
enum class output_clash_e {
  none,
  source,        // what is being read: the same file (also through a link or a hard link), the backing
                 // file of a loop device being read, or a device of the disk being read
  other_output,  // the same file as another output of the same command
  on_volume,     // a file on the volume being recovered, or in a file system mounted from the source
                 // (a loop device or FUSE mount over the image): it may overwrite deleted files
};

// What a command reads and what else it writes.
struct output_rule_s {
  std::string source;         // the file or device node read (the image file of "IMAGE#N")
  std::string volume_device;  // the volume being recovered: its block device, when it has one
  std::string volume_mount;   // and its mount point, when mounted
  bool whole_disk = false;    // a file anywhere on the source's disk is on it (imaging a disk)
  std::vector<std::string> other_outputs;
};

output_clash_e output_clash(const std::string& path, const output_rule_s& rule);

}  // namespace platform
