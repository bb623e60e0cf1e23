#include "platform/unreadable_map.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <unordered_map>

#include "platform/device_name.h"
#include "platform/drive_list.h"

namespace platform {

namespace {

// The path resolved (links, "..", relative), or as given when it does not resolve.
std::string canonical(const std::string& path) {
  const std::string resolved = canonical_path(path);
  return resolved.empty() ? path : resolved;
}

struct registry_s {
  std::mutex mutex;
  std::unordered_map<std::string, std::shared_ptr<unreadable_map>> maps;
};

registry_s& registry() {
  static registry_s r;
  return r;
}

void append_window(const std::string& path, uint64_t start, uint64_t length,
                   std::vector<unreadable_range_s>* out) {
  const std::vector<unreadable_range_s> found = unreadable_map_for(path)->within(start, length);
  out->insert(out->end(), found.begin(), found.end());
}

}  // namespace

void unreadable_map::add(uint64_t start, uint64_t length, int error) {
  if (length == 0) return;
  std::lock_guard lock(mutex_);
  uint64_t end = start + length;
  auto it = ranges_.upper_bound(start);
  if (it != ranges_.begin()) {
    auto before = std::prev(it);
    if (before->second.start + before->second.length >= start) it = before;
  }
  // Swallow every range that overlaps or touches the new one.
  while (it != ranges_.end() && it->second.start <= end) {
    start = std::min(start, it->second.start);
    end = std::max(end, it->second.start + it->second.length);
    if (error == 0) error = it->second.error;
    it = ranges_.erase(it);
  }
  ranges_[start] = {start, end - start, error};
  any_.store(true, std::memory_order_release);
}

bool unreadable_map::overlaps(uint64_t start, uint64_t length) const {
  if (empty()) return false;
  std::lock_guard lock(mutex_);
  auto it = ranges_.lower_bound(start + length);
  if (it == ranges_.begin()) return false;
  --it;
  return it->second.start + it->second.length > start;
}

bool unreadable_map::known(uint64_t at, uint64_t* end) const {
  if (empty()) return false;
  std::lock_guard lock(mutex_);
  auto it = ranges_.upper_bound(at);
  if (it == ranges_.begin()) return false;
  --it;
  if (it->second.start + it->second.length <= at) return false;
  *end = it->second.start + it->second.length;
  return true;
}

std::vector<unreadable_range_s> unreadable_map::within(uint64_t start, uint64_t length) const {
  std::vector<unreadable_range_s> out;
  if (empty()) return out;
  const uint64_t end = length > UINT64_MAX - start ? UINT64_MAX : start + length;
  std::lock_guard lock(mutex_);
  for (const auto& [at, r] : ranges_) {
    const uint64_t first = std::max(at, start), last = std::min(at + r.length, end);
    if (first < last) out.push_back({first - start, last - first, r.error});
  }
  return out;
}

void unreadable_map::clear() {
  std::lock_guard lock(mutex_);
  ranges_.clear();
  any_.store(false, std::memory_order_release);
}

std::shared_ptr<unreadable_map> unreadable_map_for(const std::string& path) {
  // A file made again under the same name (a new image) is another file: its own map.
  struct stat st {};
  std::string key = canonical(path);
  if (stat(path.c_str(), &st) == 0) {
    key += ':';
    key += std::to_string(st.st_dev);
    key += ':';
    key += std::to_string(st.st_ino);
  }
  registry_s& r = registry();
  std::lock_guard lock(r.mutex);
  std::shared_ptr<unreadable_map>& map = r.maps[key];
  if (!map) map = std::make_shared<unreadable_map>();
  return map;
}

void forget_unreadable(const std::string& path) { unreadable_map_for(path)->clear(); }

std::vector<unreadable_range_s> unreadable_ranges_of(const std::string& name) {
  std::vector<unreadable_range_s> out;
  device_location_s at;
  if (!locate_device(name, &at)) return out;
  const uint64_t length = at.length ? at.length : UINT64_MAX - at.offset;
  append_window(at.path, at.offset, length, &out);
  // A partition node is read through its own node by some engines and through its disk by others.
  const std::vector<drive_s> list = drives();
  if (at.drive >= 0 && static_cast<size_t>(at.drive) < list.size() &&
      canonical(list[static_cast<size_t>(at.drive)].path) != canonical(at.path) &&
      at.start_sector <= UINT64_MAX / 512)
    append_window(list[static_cast<size_t>(at.drive)].path, at.start_sector * 512, length, &out);
  // Ranges the two views both hold come out once.
  unreadable_map merged;
  for (const unreadable_range_s& r : out) merged.add(r.start, r.length, r.error);
  return merged.within(0, UINT64_MAX);
}

uint64_t& zero_filled_bytes() {
  thread_local uint64_t bytes = 0;
  return bytes;
}

uint64_t unreadable_bytes(const std::vector<unreadable_range_s>& ranges) {
  uint64_t sum = 0;
  for (const unreadable_range_s& r : ranges) sum += r.length;
  return sum;
}

}  // namespace platform
