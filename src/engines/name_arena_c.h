#pragma once
#include <cstddef>
#include <memory>
#include <vector>

// The names of a result table, each NUL-terminated, kept in large blocks that never move, so an
// entry holds a pointer to its name instead of a string of its own.
class name_arena_c {
 public:
  // A copy of text[0, length) with a NUL after it, valid until clear().
  const char16_t* add(const char16_t* text, size_t length);
  // Adds a NUL-terminated text; the empty text needs no room.
  const char16_t* add(const char16_t* text);
  void clear();
  // Bytes taken by the blocks.
  size_t bytes() const { return blocks_.size() * block_chars * sizeof(char16_t); }

 private:
  static constexpr size_t block_chars = 32768;
  std::vector<std::unique_ptr<char16_t[]>> blocks_;
  size_t used_ = block_chars;  // in the last block
};
