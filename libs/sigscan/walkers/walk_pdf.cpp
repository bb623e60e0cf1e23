// PDF: a linearized file states its length; otherwise the file ends after its last "%%EOF" marker
// within the size limit, not looking past the next sector that starts another PDF.
#include <cstdlib>
#include <cstring>
#include <string>

#include "walkers.h"

namespace sigscan {
namespace {

// The /L entry of a linearization dictionary in the first kilobyte, or 0.
uint64_t linearized_length(byte_source& s) {
  size_t got = 0;
  const uint8_t* p = s.view(0, 1024, &got);
  std::string head(reinterpret_cast<const char*>(p), got);
  size_t dict = head.find("/Linearized");
  if (dict == std::string::npos) return 0;
  size_t close = head.find(">>", dict);
  size_t at = head.find("/L ", dict);
  if (at == std::string::npos || at > close) return 0;
  return std::strtoull(head.c_str() + at + 3, nullptr, 10);
}

// Skips the end-of-line that follows a marker.
uint64_t after_eol(byte_source& s, uint64_t pos) {
  const uint8_t* c = s.get(pos, 1);
  if (c && *c == '\r') c = s.get(++pos, 1);
  if (c && *c == '\n') ++pos;
  return pos;
}

}  // namespace

walk_result walk_pdf(byte_source& s) {
  const uint8_t* p = s.get(0, 8);
  if (!p || memcmp(p, "%PDF-", 5) != 0 || p[6] != '.' || p[5] < '1' || p[5] > '2') return {};
  uint64_t length = linearized_length(s);
  if (length > 16 && source_holds(s, length) && find_bytes(s, length - 16, length, "%%EOF") != UINT64_MAX) {
    return {length, nullptr};
  }
  // The search window ends at the first later sector that begins with another PDF.
  uint64_t stop = s.limit();
  for (uint64_t next = 512;; next += 512) {
    next = find_bytes(s, next, stop, "%PDF-");
    if (next == UINT64_MAX) break;
    if (next % 512 == 0) {
      stop = next;
      break;
    }
    next -= next % 512;
  }
  uint64_t end = 0;
  for (uint64_t at = find_bytes(s, 0, stop, "%%EOF"); at != UINT64_MAX; at = find_bytes(s, at + 5, stop, "%%EOF")) {
    end = after_eol(s, at + 5);
  }
  return end ? walk_result{end, nullptr} : walk_result{};
}

}  // namespace sigscan
