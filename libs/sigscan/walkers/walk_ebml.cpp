// Matroska and WebM: the EBML header element and the Segment element that follows it, each by its
// size field. A segment of unknown size (live recordings) cannot be bounded and is not reported.
#include <string>

#include "walkers.h"

namespace sigscan {
namespace {

// An EBML element ID or size at *pos (`size` drops the length marker bit). False when invalid.
bool read_number(byte_source& s, uint64_t* pos, bool size, uint64_t* value, bool* unknown) {
  const uint8_t* b = s.get(*pos, 1);
  if (!b || *b == 0) return false;
  int length = 1;
  while (!(*b & (0x80 >> (length - 1)))) ++length;
  const uint8_t* p = s.get(*pos, length);
  if (!p) return false;
  uint64_t v = size ? (p[0] & (0xFF >> length)) : p[0];
  bool all_ones = v == (0xFFu >> length);
  for (int i = 1; i < length; ++i) {
    v = v << 8 | p[i];
    all_ones = all_ones && p[i] == 0xFF;
  }
  if (unknown) *unknown = size && all_ones;
  *value = v;
  *pos += length;
  return true;
}

}  // namespace

walk_result walk_ebml(byte_source& s) {
  uint64_t pos = 0, id = 0, size = 0;
  bool unknown = false;
  if (!read_number(s, &pos, false, &id, nullptr) || id != 0x1A45DFA3) return {};
  if (!read_number(s, &pos, true, &size, &unknown) || unknown || size > 4096) return {};
  const uint8_t* header = s.get(pos, static_cast<size_t>(size));
  if (!header) return {};
  std::string body(reinterpret_cast<const char*>(header), static_cast<size_t>(size));
  const char* ext = body.find("webm") != std::string::npos ? "webm" : nullptr;
  pos += size;
  if (!read_number(s, &pos, false, &id, nullptr) || id != 0x18538067) return {};
  if (!read_number(s, &pos, true, &size, &unknown) || unknown || size > s.limit()) return {};
  pos += size;
  return source_holds(s, pos) ? walk_result{pos, ext} : walk_result{};
}

}  // namespace sigscan
