// Matroska and WebM: the EBML header element and the Segment element that follows it, checked to
// its end: its top-level elements (seek head, info, tracks, clusters, cues, ...) must fill a
// segment of known size exactly. A segment of unknown size (a live recording) ends after its
// last top-level element; a cluster of unknown size after its last block.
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

constexpr uint64_t segment_id = 0x18538067, cluster_id = 0x1F43B675;

bool top_level(uint64_t id) {
  static const uint64_t ids[] = {0x114D9B74, 0x1549A966, 0x1654AE6B, cluster_id, 0x1C53BB6B,
                                 0x1941A469, 0x1043A770, 0x1254C367, 0xEC,       0xBF};
  for (uint64_t known : ids) {
    if (id == known) return true;
  }
  return false;
}

bool in_cluster(uint64_t id) {
  static const uint64_t ids[] = {0xE7, 0xA3, 0xA0, 0xA7, 0xAB, 0xAF, 0x5854, 0xEC, 0xBF};
  for (uint64_t known : ids) {
    if (id == known) return true;
  }
  return false;
}

// The elements from `pos` that `fits` accepts, up to `end` (which they must meet exactly) or, for
// an unknown `end`, up to the first element it does not accept. The end reached, or UINT64_MAX.
uint64_t walk_elements(byte_source& s, uint64_t pos, uint64_t end, bool (*fits)(uint64_t), int depth) {
  while (end == UINT64_MAX || pos < end) {
    uint64_t at = pos, id = 0, size = 0;
    bool unknown = false;
    if (!read_number(s, &at, false, &id, nullptr) || !fits(id)) {
      // Other data follows: an open-ended stream ends here. Where the source ends instead, the
      // stream may have been cut.
      if (end == UINT64_MAX && s.get(pos, 1)) return pos;
      return UINT64_MAX;
    }
    if (!read_number(s, &at, true, &size, &unknown)) return UINT64_MAX;
    if (unknown) {
      // Only a cluster may be open-ended; it ends where an element that is not its own begins.
      if (id != cluster_id || depth > 0) return UINT64_MAX;
      at = walk_elements(s, at, UINT64_MAX, in_cluster, depth + 1);
      if (at == UINT64_MAX) return UINT64_MAX;
      pos = at;
      continue;
    }
    if (size > s.limit() - at || (end != UINT64_MAX && at + size > end)) return UINT64_MAX;
    if (depth > 0 && id == 0xA3) {  // a block: a track number of one byte, a time, flags
      const uint8_t* b = s.get(at, 4);
      if (!b || size < 4 || b[0] < 0x81 || b[0] > 0x8F) return end == UINT64_MAX ? pos : UINT64_MAX;
    }
    pos = at + size;
  }
  return pos == end ? pos : UINT64_MAX;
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
  if (!read_number(s, &pos, false, &id, nullptr) || id != segment_id) return {};
  if (!read_number(s, &pos, true, &size, &unknown) || (!unknown && size > s.limit() - pos)) return {};
  const uint64_t end = walk_elements(s, pos, unknown ? UINT64_MAX : pos + size, top_level, 0);
  if (end == UINT64_MAX || end == pos) return {};
  return source_holds(s, end) ? walk_result{end, ext} : walk_result{};
}

}  // namespace sigscan
