#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// Times of a recovered item in seconds since 1970; 0 = unknown, and an unknown time is left as
// the write made it.
struct item_times_s {
  int64_t modified = 0, accessed = 0;
  bool known() const { return modified != 0 || accessed != 0; }
};

// Gives the open file `fd` the item's times: 0, or the errno.
int set_times(int fd, const item_times_s& times);
// Gives the folder `names` below the open folder `base_fd` the item's times, reaching it one
// name at a time without following a symbolic link: 0, or the errno.
int set_folder_times(int base_fd, const std::vector<std::string>& names, const item_times_s& times);

}  // namespace platform
