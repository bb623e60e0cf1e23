// Device faults described in the environment, so that the processes a test starts (the command
// line and its NTFS helper, built with these faults in this folder) meet them too:
//   TOVADRIN_TEST_BAD_SECTORS  "PATH:FIRST+COUNT[/ERRNO][,...]" entries separated by ';', in 512-byte
//                              sectors of the file; reads there fail with ERRNO (EIO when left out)
//   TOVADRIN_TEST_DEVICE_GONE  "PATH:BYTE": reads reaching that byte fail with ENODEV (unplugged)
//   TOVADRIN_TEST_READ_POLICY  "off": read-only devices read without the read policy
#pragma once
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "platform/device_faults.h"
#include "platform/drive_list.h"

namespace test_faults {

constexpr const char* bad_sectors_variable = "TOVADRIN_TEST_BAD_SECTORS";
constexpr const char* device_gone_variable = "TOVADRIN_TEST_DEVICE_GONE";
constexpr const char* read_policy_variable = "TOVADRIN_TEST_READ_POLICY";

// "FIRST+COUNT[/ERRNO]" in sectors; false when it is not that.
inline bool parse_range(const std::string& text, platform::device_faults_s::range_s* range) {
  char* end = nullptr;
  const unsigned long long first = std::strtoull(text.c_str(), &end, 10);
  if (*end != '+') return false;
  const unsigned long long count = std::strtoull(end + 1, &end, 10);
  int error = EIO;
  if (*end == '/') error = static_cast<int>(std::strtol(end + 1, &end, 10));
  if (*end != 0 || count == 0 || error <= 0 || first > UINT64_MAX / 512 - count) return false;
  *range = {first * 512, (first + count) * 512, error};
  return true;
}

// The variable's "PATH:VALUE" entries for the file at `path`, VALUE each.
inline std::vector<std::string> entries_for(const char* variable, const std::string& path) {
  std::vector<std::string> out;
  const char* value = std::getenv(variable);
  if (!value || !*value) return out;
  const std::string wanted = platform::canonical_path(path);
  std::stringstream entries(value);
  for (std::string entry; std::getline(entries, entry, ';');) {
    const size_t colon = entry.rfind(':');
    if (colon != std::string::npos && !wanted.empty() &&
        platform::canonical_path(entry.substr(0, colon)) == wanted)
      out.push_back(entry.substr(colon + 1));
  }
  return out;
}

inline platform::device_faults_s from_environment(const std::string& path) {
  platform::device_faults_s faults;
  for (const std::string& ranges : entries_for(bad_sectors_variable, path)) {
    std::stringstream list(ranges);
    platform::device_faults_s::range_s range;
    for (std::string text; std::getline(list, text, ',');)
      if (parse_range(text, &range)) faults.failing.push_back(range);
  }
  std::sort(faults.failing.begin(), faults.failing.end(),
            [](const auto& a, const auto& b) { return a.begin < b.begin; });
  for (const std::string& byte : entries_for(device_gone_variable, path))
    faults.gone_from = std::min<uint64_t>(faults.gone_from, std::strtoull(byte.c_str(), nullptr, 10));
  const char* policy = std::getenv(read_policy_variable);
  faults.read_policy = !(policy && std::string(policy) == "off");
  return faults;
}

// Devices opened from now on in this process meet the faults the environment describes.
inline void install() { platform::set_device_faults_factory(from_environment); }

}  // namespace test_faults
