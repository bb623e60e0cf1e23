// Runs the signature library over a device and collects what it reports.
#pragma once
#include <string>
#include <vector>

#include "sigscan/sigscan.h"

struct carved_file {
  std::string ext;
  uint64_t offset;
  uint64_t size;
};

// Joins each pair of 32-bit halves back into a 64-bit offset and size; user must point to a vector
// of carved_file.
inline void collect_carved(void* user, const char* ext, uint32_t off_low, uint32_t off_high,
                           uint32_t size_low, uint32_t size_high) {
  static_cast<std::vector<carved_file>*>(user)->push_back(
      {ext, uint64_t{off_high} << 32 | off_low, uint64_t{size_high} << 32 | size_low});
}

// Without a context a zeroed local one is used; a given context has its user and callback
// replaced, and the finds are returned after sc_scan returns.
inline std::vector<carved_file> carve(const std::string& path, raw_scan_context_s* context = nullptr) {
  std::vector<carved_file> found;
  raw_scan_context_s local{};
  if (!context) context = &local;
  context->user = &found;
  context->callback = collect_carved;
  sc_scan(context, path.c_str());
  return found;
}
