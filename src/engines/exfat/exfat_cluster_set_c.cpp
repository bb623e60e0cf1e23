#include "engines/exfat/exfat_cluster_set_c.h"

#include <algorithm>

bool exfat_cluster_set_c::contains(uint64_t cluster) const {
  auto it = runs_.upper_bound(cluster);
  return it != runs_.begin() && cluster < (--it)->second;
}

void exfat_cluster_set_c::insert(const exfat_run_s& run) {
  if (run.count == 0) return;
  uint64_t first = run.first, end = uint64_t{run.first} + run.count;
  // The runs it touches or overlaps are taken into it.
  auto it = runs_.upper_bound(first);
  if (it != runs_.begin() && std::prev(it)->second >= first) --it;
  while (it != runs_.end() && it->first <= end) {
    first = std::min(first, it->first);
    end = std::max(end, it->second);
    it = runs_.erase(it);
  }
  runs_.emplace(first, end);
}

std::vector<exfat_run_s> exfat_cluster_set_c::missing(const std::vector<exfat_run_s>& runs,
                                                      uint64_t limit) const {
  std::vector<exfat_run_s> out;
  for (const exfat_run_s& run : runs) {
    uint64_t at = run.first;
    const uint64_t end = uint64_t{run.first} + run.count;
    auto it = runs_.upper_bound(at);
    if (it != runs_.begin() && std::prev(it)->second > at) --it;
    while (at < end && limit > 0) {
      // From `at` up to the next run of the set (or the end), then past that run.
      const uint64_t held_from = it == runs_.end() ? end : std::clamp(it->first, at, end);
      if (held_from > at) {
        const uint64_t count = std::min(held_from - at, limit);
        out.push_back({static_cast<uint32_t>(at), static_cast<uint32_t>(count)});
        limit -= count;
      }
      if (it == runs_.end()) break;
      at = std::max(at, it->second);
      ++it;
    }
    if (limit == 0) break;
  }
  return out;
}
