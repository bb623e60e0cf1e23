#include "platform/sysfs_value.h"

#include <fstream>

namespace platform {

std::string read_sysfs_word(const std::string& path) {
  std::ifstream in(path);
  std::string word;
  in >> word;
  return word;
}

bool read_sysfs_number(const std::string& path, uint64_t* value) {
  std::string word = read_sysfs_word(path);
  if (word.empty() || word.size() > 19 || word.find_first_not_of("0123456789") != std::string::npos)
    return false;
  *value = std::stoull(word);
  return true;
}

uint64_t sysfs_number_or_zero(const std::string& path) {
  uint64_t value = 0;
  return read_sysfs_number(path, &value) ? value : 0;
}

}  // namespace platform
