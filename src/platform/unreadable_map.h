#pragma once
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

// A run of bytes that could not be read: where it starts, how long it is (whole sectors) and the
// errno the device answered.
struct unreadable_range_s {
  uint64_t start = 0;
  uint64_t length = 0;
  int error = 0;
};

// The unreadable sectors known on one disk or image file, in bytes of that file. Every device
// opened on the file shares it, so no read tries again a sector another one found dead.
class unreadable_map {
 public:
  // Adds [start, start + length), merged with ranges it touches.
  void add(uint64_t start, uint64_t length, int error);
  bool empty() const { return !any_.load(std::memory_order_acquire); }
  bool overlaps(uint64_t start, uint64_t length) const;
  // Whether byte `at` lies in a known range; *end gets where that range ends.
  bool known(uint64_t at, uint64_t* end) const;
  // The ranges overlapping [start, start + length), clipped to it and moved to start at 0.
  std::vector<unreadable_range_s> within(uint64_t start, uint64_t length) const;
  void clear();

 private:
  mutable std::mutex mutex_;
  std::map<uint64_t, unreadable_range_s> ranges_;  // disjoint, by start
  std::atomic<bool> any_{false};
};

// The map of the file or node at `path` (the same one for every spelling of the path, while the
// same file lies there).
std::shared_ptr<unreadable_map> unreadable_map_for(const std::string& path);
// Forgets what is known about `path`: an image file made again under the same name.
void forget_unreadable(const std::string& path);
// The unreadable ranges of a named volume or drive (any name the program uses), in bytes of its
// own window, whichever device found them (the drive the volume lies on, or the volume itself).
std::vector<unreadable_range_s> unreadable_ranges_of(const std::string& name);
// Bytes the calling thread got as zeros in place of unreadable sectors. Whoever wants a count
// for one piece of work (a file written out) sets it to 0 first.
uint64_t& zero_filled_bytes();
// Sums the lengths of ranges.
uint64_t unreadable_bytes(const std::vector<unreadable_range_s>& ranges);

}  // namespace platform
