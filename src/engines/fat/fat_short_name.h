#pragma once
#include <cstdint>

// Decodes the 8.3 name of a 32-byte directory entry into `name` (NUL-terminated, at most 12
// units): name part, then '.' and extension when there is one; 0x05 stands for 0xE5; the case
// byte lowers ASCII capitals; bytes of 0x80 and above are code page 936, where a lead byte and a
// trail byte of the same part form one character and a code without a character becomes '?'.
// With `deleted`, byte 0 is the deletion mark in place of a lost character and is decoded alone.
void decode_short_name(const uint8_t* entry, bool deleted, char16_t name[13]);
