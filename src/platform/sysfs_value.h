#pragma once
#include <cstdint>
#include <string>

namespace platform {

// The first word of a small sysfs attribute file ("8:17", "1"); empty when it cannot be read.
std::string read_sysfs_word(const std::string& path);

// A decimal attribute ("size", "start", "partition"); false when absent or not a number.
bool read_sysfs_number(const std::string& path, uint64_t* value);

// The same with 0 for absent or malformed.
uint64_t sysfs_number_or_zero(const std::string& path);

}  // namespace platform
