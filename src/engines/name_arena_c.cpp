#include "engines/name_arena_c.h"

#include <algorithm>
#include <string>

const char16_t* name_arena_c::add(const char16_t* text, size_t length) {
  if (length == 0) return u"";
  // A name longer than a block gets a block of its own (names of file systems are far shorter).
  const size_t need = length + 1;
  if (need > block_chars - used_) {
    blocks_.push_back(std::make_unique<char16_t[]>(std::max(need, block_chars)));
    used_ = 0;
  }
  char16_t* out = blocks_.back().get() + used_;
  std::copy_n(text, length, out);
  out[length] = 0;
  // A block of its own is full.
  used_ = need > block_chars ? block_chars : used_ + need;
  return out;
}

const char16_t* name_arena_c::add(const char16_t* text) {
  return add(text, std::char_traits<char16_t>::length(text));
}

void name_arena_c::clear() {
  blocks_.clear();
  used_ = block_chars;
}
