#include "platform/output_target.h"

#include <limits.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdlib>
#include <fstream>

#include "platform/mount_table.h"
#include "platform/same_volume.h"

namespace platform {

namespace {

struct file_id {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const file_id&) const = default;
};

file_id id_of(const struct stat& st) { return {st.st_dev, st.st_ino}; }

std::string sys_block(dev_t device) {
  return "/sys/dev/block/" + std::to_string(major(device)) + ":" + std::to_string(minor(device));
}

// The whole disk a block device number belongs to (itself when it is not a partition).
dev_t disk_of(dev_t device) {
  const std::string sys = sys_block(device);
  struct stat st {};
  if (stat((sys + "/partition").c_str(), &st) != 0) return device;
  std::ifstream parent(sys + "/../dev");
  unsigned maj = 0, min = 0;
  char colon = 0;
  if (parent >> maj >> colon >> min && colon == ':') return makedev(maj, min);
  return device;
}

// The file a loop device (or a partition of one) reads, when it is one.
bool loop_backing(dev_t device, file_id* backing) {
  std::ifstream in(sys_block(disk_of(device)) + "/loop/backing_file");
  std::string path;
  struct stat st {};
  if (!std::getline(in, path) || path.empty() || stat(path.c_str(), &st) != 0) return false;
  *backing = id_of(st);
  return true;
}

// `path`, or its nearest existing parent when it does not exist.
bool stat_nearest(std::string path, struct stat* st) {
  // Shortened in place: GCC 12 takes assignments of short literals here for overlapping copies.
  if (path.empty()) path.assign(1, '.');
  while (stat(path.c_str(), st) != 0) {
    if (path == "." || path == "/") return false;
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
      path.assign(1, '.');
    else
      path.erase(slash == 0 ? 1 : slash);
  }
  return true;
}

// A path that does not exist yet, with its folder resolved, so two spellings of it compare equal.
std::string canonical(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  char buffer[PATH_MAX];
  if (!realpath(folder.c_str(), buffer)) return path;
  return std::string(buffer) + "/" + path.substr(slash == std::string::npos ? 0 : slash + 1);
}

bool same_output(const std::string& a, const std::string& b) {
  struct stat sa {
  }, sb{};
  if (stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0) return id_of(sa) == id_of(sb);
  return canonical(a) == canonical(b);
}

// What the command reads, as files and as a disk.
struct source_s {
  bool block = false;
  dev_t disk = 0;
  std::vector<file_id> files;

  explicit source_s(const std::string& path) {
    struct stat st {};
    if (path.empty() || stat(path.c_str(), &st) != 0) return;
    if (S_ISBLK(st.st_mode)) {
      block = true;
      disk = disk_of(st.st_rdev);
      if (file_id backing; loop_backing(st.st_rdev, &backing)) files.push_back(backing);
    } else {
      files.push_back(id_of(st));
    }
  }
  bool is_file(const file_id& id) const {
    for (const file_id& f : files)
      if (f == id) return true;
    return false;
  }
  // A block device that reads the source: one of its disk, or a loop device over its file.
  bool is_device(dev_t device) const {
    file_id backing;
    return (block && disk_of(device) == disk) || (loop_backing(device, &backing) && is_file(backing));
  }
};

// Whether the file system holding device number `fs` was mounted from the image being read: over a
// loop device of the image, or by a FUSE driver reading the image or such a loop device. (Block
// device sources are the volume check's: another partition of the same disk is not the volume.)
bool mounted_from_image(dev_t fs, const source_s& source) {
  if (source.block || source.files.empty()) return false;
  file_id backing;
  if (loop_backing(fs, &backing) && source.is_file(backing)) return true;
  for (const mount_s& m : read_mountinfo()) {
    if (makedev(m.major, m.minor) != fs || m.source.empty() || m.source[0] != '/') continue;
    struct stat st {};
    if (stat(m.source.c_str(), &st) != 0) continue;
    if (S_ISBLK(st.st_mode) ? loop_backing(st.st_rdev, &backing) && source.is_file(backing)
                            : source.is_file(id_of(st)))
      return true;
  }
  return false;
}

}  // namespace

output_clash_e output_clash(const std::string& path, const output_rule_s& rule) {
  const source_s source(rule.source);
  struct stat out {};
  const bool exists = stat(path.c_str(), &out) == 0;
  if (exists && (source.is_file(id_of(out)) || (S_ISBLK(out.st_mode) && source.is_device(out.st_rdev))))
    return output_clash_e::source;
  for (const std::string& other : rule.other_outputs)
    if (!other.empty() && same_output(path, other)) return output_clash_e::other_output;
  struct stat holder {};
  if (!exists && !stat_nearest(path, &holder)) return output_clash_e::none;
  const dev_t fs = exists ? out.st_dev : holder.st_dev;
  if (rule.whole_disk && source.block && disk_of(fs) == source.disk) return output_clash_e::source;
  if (mounted_from_image(fs, source)) return output_clash_e::on_volume;
  if (lies_on_volume(path, rule.volume_device, rule.volume_mount)) return output_clash_e::on_volume;
  return output_clash_e::none;
}

}  // namespace platform
