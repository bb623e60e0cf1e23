/*
 * Serves byte ranges of a source that ends at limit_. It looks first in a prefix the caller
 * supplied, then in two read windows, then at at_hand, and falls back to fetch into a window. get
 * returns a pointer to n contiguous bytes or null, while view returns whatever contiguous run is
 * available from an offset. As defined here, at_hand offers nothing and fetch fails, so only the
 * prefix yields bytes. A pointer into a window can be overwritten by a later load into that
 * window.
 */
#include "byte_source.h"

#include <algorithm>
#include <cstring>

namespace sigscan {

// The prefix is clipped to limit, so it never serves bytes past the end.
byte_source::byte_source(const uint8_t* prefix, size_t prefix_length, uint64_t limit)
    : prefix_(prefix),
      prefix_length_(static_cast<size_t>(std::min<uint64_t>(prefix_length, limit))),
      limit_(limit) {}

const uint8_t* byte_source::at_hand(uint64_t, size_t* got) {
  *got = 0;
  return nullptr;
}

int64_t byte_source::fetch(uint64_t, uint8_t*, size_t) { return -1; }

// Gathers at_hand pieces until n bytes are copied or at_hand returns null; it returns the count
// copied.
size_t byte_source::copy_at_hand(uint64_t offset, uint8_t* buffer, size_t n) {
  size_t done = 0;
  while (done < n) {
    size_t held = 0;
    const uint8_t* p = at_hand(offset + done, &held);
    if (!p) break;
    const size_t part = std::min(held, n - done);
    std::memcpy(buffer + done, p, part);
    done += part;
  }
  return done;
}

byte_source::window* byte_source::find(uint64_t offset, size_t n) {
  // The window used last is checked first, and a hit makes it the last used.
  for (int i : {last_, 1 - last_}) {
    if (windows_[i].holds(offset, n)) return last_ = i, &windows_[i];
  }
  return nullptr;
}

byte_source::window* byte_source::load(uint64_t offset, size_t n) {
  // Reading on where a window ended doubles it (up to max_get); a jump starts small again in the
  // window not used last, so that scattered small reads do not each read a whole window.
  int slot = 1 - last_;
  for (int i : {0, 1}) {
    if (windows_[i].length && offset == windows_[i].offset + windows_[i].length) slot = i;
  }
  window& w = windows_[slot];
  const bool on = w.length && offset == w.offset + w.length;
  // Each read that carries on where the window ended doubles its size, up to max_get; any other
  // read resets it to first_window.
  w.size = on ? std::min(w.size * 2, max_get) : first_window;
  // No larger than the source: a small one needs no whole read window.
  if (!w.data) w.data.reset(new uint8_t[static_cast<size_t>(std::min<uint64_t>(max_get, limit_))]);
  const size_t want =
      static_cast<size_t>(std::min<uint64_t>({std::max(w.size, n), max_get, limit_ - offset}));
  // A failed fetch leaves an empty window; null is returned when fewer than n bytes came in.
  int64_t got = fetch(offset, w.data.get(), want);
  if (got < 0) got = 0;
  w.offset = offset;
  w.length = static_cast<size_t>(got);
  last_ = slot;
  return w.length >= n ? &w : nullptr;
}

const uint8_t* byte_source::get(uint64_t offset, size_t n) {
  // The check n > limit_ - offset avoids overflowing offset + n.
  if (n > max_get || offset > limit_ || n > limit_ - offset) return nullptr;
  // Only a range lying wholly inside the prefix is served from it; a range straddling its end is
  // read through a window.
  if (offset + n <= prefix_length_) return prefix_ + offset;
  if (const window* w = find(offset, n)) return w->data.get() + (offset - w->offset);
  size_t held = 0;
  const uint8_t* p = at_hand(offset, &held);
  if (p && held >= n) return p;
  const window* w = load(offset, n);
  return w ? w->data.get() : nullptr;
}

const uint8_t* byte_source::view(uint64_t offset, size_t want, size_t* got) {
  *got = 0;
  // An offset at or past limit_, or a want of zero, gives null with got set to 0.
  if (offset >= limit_ || want == 0) return nullptr;
  want = static_cast<size_t>(std::min<uint64_t>({want, max_get, limit_ - offset}));
  if (offset < prefix_length_) {
    *got = std::min(want, prefix_length_ - static_cast<size_t>(offset));
    return prefix_ + offset;
  }
  const window* w = find(offset, 1);
  if (!w) {
    size_t held = 0;
    const uint8_t* p = at_hand(offset, &held);
    if (p && held > 0) {
      *got = std::min(want, held);
      return p;
    }
    // Loading one byte lets any non-empty read serve the view.
    w = load(offset, 1);
    if (!w) return nullptr;
  }
  *got = std::min<size_t>(want, w->offset + w->length - offset);
  return w->data.get() + (offset - w->offset);
}

}  // namespace sigscan
