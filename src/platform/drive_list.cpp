#include "platform/drive_list.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <mutex>
#include <regex>

#include "platform/device.h"

namespace platform {

namespace {

struct drive_list_s {
  std::mutex lock;
  bool scanned = false;
  std::string sys_root = "/sys";
  std::string dev_dir = "/dev";
  std::vector<drive_s> disks;
  std::vector<drive_s> images;
};

drive_list_s& list() {
  static drive_list_s instance;
  return instance;
}

// Families of whole disks, in the order their drives are numbered. Loop devices stand in for
// image files, so they come after the real disks.
const std::regex disk_pattern(R"((hd|mmcblk|nvme|sd|vd|xvd|loop)([0-9]+n[0-9]+|[0-9]+|[a-z]+))");
const char* const families[] = {"hd", "mmcblk", "nvme", "sd", "vd", "xvd", "loop"};

bool wanted(const std::string& sys_block, const std::smatch& m) {
  const std::string family = m[1], rest = m[2];
  bool letters = rest.find_first_of("0123456789") == std::string::npos;
  bool nvme_form = rest.find('n') != std::string::npos;
  bool lettered = family == "sd" || family == "hd" || family == "vd" || family == "xvd";
  if (lettered != letters || nvme_form != (family == "nvme")) return false;
  if (family == "loop") {
    struct stat st {};
    return stat((sys_block + "/" + m.str(0) + "/loop/backing_file").c_str(), &st) == 0;
  }
  return true;
}

int family_rank(const std::string& name) {
  int rank = 0;
  for (const char* f : families) {
    if (name.rfind(f, 0) == 0) return rank;
    ++rank;
  }
  return rank;
}

// Natural comparison of what follows the family: numbers by value, letter runs by length first,
// so sdz < sdaa and nvme0n2 < nvme0n10.
bool natural_less(const std::string& a, const std::string& b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    bool da = std::isdigit(static_cast<unsigned char>(a[i])),
         db = std::isdigit(static_cast<unsigned char>(b[j]));
    size_t ei = i, ej = j;
    while (ei < a.size() && !!std::isdigit(static_cast<unsigned char>(a[ei])) == da) ++ei;
    while (ej < b.size() && !!std::isdigit(static_cast<unsigned char>(b[ej])) == db) ++ej;
    std::string ra = a.substr(i, ei - i), rb = b.substr(j, ej - j);
    if (da != db) return da;
    if (da) {
      ra.erase(0, std::min(ra.find_first_not_of('0'), ra.size() - 1));
      rb.erase(0, std::min(rb.find_first_not_of('0'), rb.size() - 1));
    }
    if (ra.size() != rb.size()) return ra.size() < rb.size();
    if (ra != rb) return ra < rb;
    i = ei;
    j = ej;
  }
  return a.size() - i < b.size() - j;
}

bool disk_less(const std::string& a, const std::string& b) {
  int ra = family_rank(a), rb = family_rank(b);
  if (ra != rb) return ra < rb;
  size_t skip = std::string(families[ra]).size();
  return natural_less(a.substr(skip), b.substr(skip));
}

void scan_locked(drive_list_s& l) {
  l.disks.clear();
  for (const std::string& name : list_disk_names(l.sys_root + "/block"))
    l.disks.push_back({l.dev_dir + "/" + name, name, false});
  l.scanned = true;
}

void ensure_scanned(drive_list_s& l) {
  if (!l.scanned) scan_locked(l);
}

}  // namespace

std::vector<std::string> list_disk_names(const std::string& sys_block) {
  std::vector<std::string> names;
  DIR* dir = opendir(sys_block.c_str());
  if (!dir) return names;
  while (dirent* e = readdir(dir)) {
    std::string name = e->d_name;
    std::smatch m;
    if (std::regex_match(name, m, disk_pattern) && wanted(sys_block, m)) names.push_back(name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end(), disk_less);
  return names;
}

std::vector<drive_s> drives() {
  drive_list_s& l = list();
  std::lock_guard<std::mutex> guard(l.lock);
  ensure_scanned(l);
  std::vector<drive_s> all = l.disks;
  all.insert(all.end(), l.images.begin(), l.images.end());
  return all;
}

void rescan_disks() {
  drive_list_s& l = list();
  std::lock_guard<std::mutex> guard(l.lock);
  scan_locked(l);
}

void set_system_roots(const std::string& sys_root, const std::string& dev_dir) {
  drive_list_s& l = list();
  std::lock_guard<std::mutex> guard(l.lock);
  l.sys_root = sys_root;
  l.dev_dir = dev_dir;
  l.images.clear();
  scan_locked(l);
}

std::string sys_root() {
  drive_list_s& l = list();
  std::lock_guard<std::mutex> guard(l.lock);
  return l.sys_root;
}

std::string canonical_path(const std::string& path) {
  char* resolved = realpath(path.c_str(), nullptr);
  if (!resolved) return {};
  std::string text = resolved;
  std::free(resolved);
  return text;
}

int attach_image(const std::string& path, std::string* error) {
  std::string absolute = canonical_path(path);
  struct stat st {};
  if (absolute.empty() || stat(absolute.c_str(), &st) != 0) {
    if (error) *error = path + ": no such file";
    return -1;
  }
  drive_list_s& l = list();
  std::lock_guard<std::mutex> guard(l.lock);
  ensure_scanned(l);
  for (size_t i = 0; i < l.disks.size(); ++i)
    if (l.disks[i].path == absolute) return static_cast<int>(i);
  for (size_t i = 0; i < l.images.size(); ++i)
    if (l.images[i].path == absolute) return static_cast<int>(l.disks.size() + i);
  if (!S_ISREG(st.st_mode)) {
    if (error) *error = path + ": not an image file or a listed disk";
    return -1;
  }
  if (access(absolute.c_str(), R_OK) != 0) {
    if (error) *error = path + ": cannot be read";
    return -1;
  }
  // A container that does not open (a parent or segment missing, damaged, encrypted) is refused
  // with its reason here, not listed as a drive with nothing on it.
  if (!device::open_path(absolute, 0, 0, open_mode::read_only, error)) return -1;
  l.images.push_back({absolute, {}, true});
  return static_cast<int>(l.disks.size() + l.images.size() - 1);
}

int find_drive(const std::string& path) {
  std::vector<drive_s> all = drives();
  for (size_t i = 0; i < all.size(); ++i)
    if (all[i].path == path) return static_cast<int>(i);
  return -1;
}

}  // namespace platform
