// PDF: a linearized file states its length; otherwise the file ends after the "%%EOF" marker that
// no incremental update follows, not looking past the next sector that starts another PDF. Looking
// on for a last marker up to the size limit would read up to the limit for every PDF found.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "walkers.h"

namespace sigscan {
namespace {

// The `n` bytes at `pos` (fewer at the limit), put together piece by piece: the part of them the
// source happens to hold in memory may end anywhere.
std::string bytes_at(byte_source& s, uint64_t pos, size_t n) {
  std::string out;
  size_t got = 0;
  while (out.size() < n) {
    const uint8_t* p = s.view(pos + out.size(), n - out.size(), &got);
    if (!p) break;
    out.append(reinterpret_cast<const char*>(p), got);
  }
  return out;
}

// The /L entry of a linearization dictionary in the first kilobyte, or 0.
uint64_t linearized_length(byte_source& s) {
  const std::string head = bytes_at(s, 0, 1024);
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

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Whether an incremental update starts at `pos`: after blank space, "xref" or "N G obj".
bool update_follows(byte_source& s, uint64_t pos) {
  const std::string text = bytes_at(s, pos, 64);
  const char* p = text.data();
  const size_t got = text.size();
  size_t i = 0;
  while (i < got && (p[i] == ' ' || p[i] == '\r' || p[i] == '\n' || p[i] == '\t')) ++i;
  if (got - i >= 4 && std::memcmp(p + i, "xref", 4) == 0) return true;
  for (int number = 0; number < 2; ++number) {
    const size_t digits = i;
    while (i < got && is_digit(p[i])) ++i;
    if (i == digits || i >= got || p[i] != ' ') return false;
    ++i;
  }
  return got - i >= 3 && std::memcmp(p + i, "obj", 3) == 0;
}

// The first sector start in [from, to) that begins another PDF, or UINT64_MAX.
uint64_t next_pdf_sector(byte_source& s, uint64_t from, uint64_t to) {
  for (uint64_t at = from; (at = find_bytes(s, at, to, "%PDF-")) != UINT64_MAX; at += 512 - at % 512) {
    if (at % 512 == 0) return at;
  }
  return UINT64_MAX;
}

}  // namespace

walk_result walk_pdf(byte_source& s) {
  const uint8_t* p = s.get(0, 8);
  if (!p || memcmp(p, "%PDF-", 5) != 0 || p[6] != '.' || p[5] < '1' || p[5] > '2') return {};
  uint64_t length = linearized_length(s);
  if (length > 16 && source_holds(s, length) && find_bytes(s, length - 16, length, "%%EOF") != UINT64_MAX) {
    return {length, nullptr};
  }
  // Searched a window at a time, so that a file ending early costs no read up to the limit; the
  // sectors are checked for another PDF only up to the marker found, so that a small PDF costs no
  // read of the window behind it.
  constexpr uint64_t window = 1 << 20;
  uint64_t end = 0, from = 0;
  for (uint64_t w = 0; w < s.limit(); w += window) {
    const uint64_t w_end = std::min(s.limit(), w + window);
    for (;;) {
      const uint64_t at = find_bytes(s, from, w_end, "%%EOF");
      const uint64_t checked_to = at == UINT64_MAX ? w_end : at;
      if (next_pdf_sector(s, std::max<uint64_t>({w, from, 512}), checked_to) != UINT64_MAX) {
        return end ? walk_result{end, nullptr} : walk_result{};
      }
      if (at == UINT64_MAX) break;
      end = after_eol(s, at + 5);
      if (!update_follows(s, end)) return {end, nullptr};
      from = end;
    }
    if (!source_holds(s, w_end)) break;
    from = std::max(from, w_end);
  }
  return end ? walk_result{end, nullptr} : walk_result{};
}

}  // namespace sigscan
