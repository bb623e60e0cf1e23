#include "platform/test_faults.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "platform/drive_list.h"

namespace platform {

namespace {

// "FIRST+COUNT" in sectors; false when it is not that.
bool parse_range(const std::string& text, std::pair<uint64_t, uint64_t>* range) {
  const size_t plus = text.find('+');
  if (plus == std::string::npos) return false;
  char* end = nullptr;
  const unsigned long long first = std::strtoull(text.c_str(), &end, 10);
  if (end != text.c_str() + plus) return false;
  const unsigned long long count = std::strtoull(text.c_str() + plus + 1, &end, 10);
  if (*end != 0 || count == 0 || first > UINT64_MAX / 512 - count) return false;
  *range = {first * 512, (first + count) * 512};
  return true;
}

}  // namespace

bool read_policy_switched_off() {
  const char* value = std::getenv("TOVADRIN_READ_POLICY");
  return value && std::string(value) == "off";
}

std::vector<std::pair<uint64_t, uint64_t>> test_faults_for(const std::string& path) {
  std::vector<std::pair<uint64_t, uint64_t>> out;
  const char* value = std::getenv(test_faults_variable);
  if (!value || !*value) return out;
  const std::string wanted = canonical_path(path);
  if (wanted.empty()) return out;
  std::stringstream entries(value);
  std::string entry;
  while (std::getline(entries, entry, ';')) {
    const size_t colon = entry.rfind(':');
    if (colon == std::string::npos || canonical_path(entry.substr(0, colon)) != wanted) continue;
    std::stringstream ranges(entry.substr(colon + 1));
    std::string text;
    std::pair<uint64_t, uint64_t> range;
    while (std::getline(ranges, text, ','))
      if (parse_range(text, &range)) out.push_back(range);
  }
  std::sort(out.begin(), out.end());
  return out;
}

uint64_t test_gone_from(const std::string& path) {
  const char* value = std::getenv(test_gone_variable);
  if (!value || !*value) return UINT64_MAX;
  const std::string entry = value;
  const size_t colon = entry.rfind(':');
  if (colon == std::string::npos || canonical_path(entry.substr(0, colon)) != canonical_path(path))
    return UINT64_MAX;
  char* end = nullptr;
  const unsigned long long byte = std::strtoull(entry.c_str() + colon + 1, &end, 10);
  return end && *end == 0 ? byte : UINT64_MAX;
}

}  // namespace platform
