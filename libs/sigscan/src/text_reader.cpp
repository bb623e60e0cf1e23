/*
 * Implements both readers on one byte classification table: line_reader::next scans each window
 * for the LF or the first byte that is not text, and unit_reader keeps a window of whole code
 * units in memory and consumes them until a stop unit or non-text.
 */
#include "text_reader.h"

#include <algorithm>

namespace sigscan {
namespace {

// Text bytes: 0x20 and up except DEL, plus tab, LF, CR and form feed; this includes every byte
// from 0x80 up.
struct text_table {
  bool is_text[256];
  text_table() {
    for (int c = 0; c < 256; ++c)
      is_text[c] = c >= 0x20 ? c != 0x7F : (c == '\t' || c == '\n' || c == '\r' || c == '\f');
  }
};
const text_table table;

}  // namespace

bool line_reader::accept(uint8_t c) {
  // continuation_ outlives the call and the line, so a sequence is checked byte by byte as the
  // windows arrive.
  if (continuation_ > 0) {
    --continuation_;
    return (c & 0xC0) == 0x80;
  }
  if (c < 0x80 || !utf8_) return table.is_text[c];
  // Only C2..F4 can lead a sequence; C0 and C1 would give overlong forms, and F5 and up go past
  // the Unicode range.
  if (c < 0xC2 || c > 0xF4) return false;
  // The lead byte fixes the count: E0..EF need 2 continuation bytes, F0..F4 need 3, and C2..DF
  // need 1.
  continuation_ = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : 1;
  return true;
}

bool line_reader::next() {
  start_ = pos_;
  text_.clear();
  uint64_t at = pos_;
  for (;;) {
    size_t got = 0;
    const uint8_t* p = s_.view(at, byte_source::max_get, &got);
    if (!p) return false;
    size_t i = 0;
    while (i < got && p[i] != '\n' && accept(p[i])) ++i;
    // At most max_text bytes are kept, but scanning goes on to the LF, so end() still lands after
    // the whole line.
    if (text_.size() < max_text)
      text_.append(reinterpret_cast<const char*>(p), std::min(i, max_text - text_.size()));
    at += i;
    // The window ended mid-line, so the next window is fetched.
    if (i == got) continue;
    if (p[i] != '\n') return false;
    if (!text_.empty() && text_.back() == '\r') text_.pop_back();
    pos_ = at + 1;
    return true;
  }
}

bool unit_reader::fill() {
  if (left_ >= width_) return true;
  size_t got = 0;
  chunk_ = s_.view(pos_, byte_source::max_get, &got);
  // When the window holds less than one unit, get fetches exactly one unit, so a UTF-16 unit split
  // across windows is still read.
  if (chunk_ && got < width_) chunk_ = s_.get(pos_, got = width_);  // a unit split between windows
  // left_ is rounded down to whole units.
  left_ = chunk_ ? got - got % width_ : 0;
  return left_ > 0;
}

int32_t unit_reader::peek() {
  if (!fill()) return -1;
  const int32_t u = width_ == 1 ? chunk_[0]
                    : big_      ? (chunk_[0] << 8 | chunk_[1])
                                : (chunk_[1] << 8 | chunk_[0]);
  // Units from 0x100 up all count as text; below that the byte table decides.
  if (u < 0x100 && !table.is_text[u]) return -1;
  return u;
}

bool unit_reader::skip_to(uint16_t stop) {
  while (fill()) {
    size_t i = 0;
    for (; i + width_ <= left_; i += width_) {
      const uint8_t* c = chunk_ + i;
      const uint32_t u = width_ == 1 ? c[0] : big_ ? (c[0] << 8 | c[1]) : (c[1] << 8 | c[0]);
      if (u == stop || (u < 0x100 && !table.is_text[u])) break;
    }
    chunk_ += i;
    left_ -= i;
    pos_ += i;
    // The scan stopped inside the window on either the stop unit or a non-text unit, and peek
    // tells which one.
    if (left_ >= width_) return peek() == stop;
  }
  return false;
}

int32_t unit_reader::next() {
  const int32_t u = peek();
  if (u >= 0) {
    chunk_ += width_;
    left_ -= width_;
    pos_ += width_;
  }
  return u;
}

}  // namespace sigscan
