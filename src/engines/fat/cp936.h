#pragma once
#include <cstddef>
#include <cstdint>

// Code page 936 (simplified Chinese) to Unicode, for short names stored by Chinese systems.
struct cp936_pair_s {
  uint16_t code;  // single byte 0x80.. or lead << 8 | trail
  char16_t unicode;
};
extern const cp936_pair_s cp936_table[];  // sorted by code (generated)
extern const size_t cp936_table_size;

// The character of a code of 0x80 or above, or 0 when the code page has none.
char16_t cp936_to_unicode(uint16_t code);
