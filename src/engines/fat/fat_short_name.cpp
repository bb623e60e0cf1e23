#include "engines/fat/fat_short_name.h"

#include "engines/fat/cp936.h"

namespace {

bool is_lead(uint8_t b) { return b >= 0x81 && b <= 0xFE; }
bool is_trail(uint8_t b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFE); }

// Appends one part (name or extension) of `length` bytes, ending at its first space.
char16_t* decode_part(const uint8_t* part, int length, bool lower, bool isolate_first, char16_t* out) {
  int end = 0;
  while (end < length && part[end] != ' ') ++end;
  for (int i = 0; i < end; ++i) {
    const uint8_t b = part[i] == 0x05 ? 0xE5 : part[i];
    if (b < 0x80) {
      *out++ = lower && b >= 'A' && b <= 'Z' ? char16_t(b + 0x20) : char16_t(b);
      continue;
    }
    uint16_t code = b;
    if (is_lead(b) && i + 1 < end && is_trail(part[i + 1]) && !(isolate_first && i == 0))
      code = static_cast<uint16_t>(b << 8 | part[++i]);
    const char16_t c = cp936_to_unicode(code);
    *out++ = c ? c : u'?';
  }
  return out;
}

}  // namespace

void decode_short_name(const uint8_t* entry, bool deleted, char16_t name[13]) {
  const uint8_t case_flags = entry[12];
  char16_t* out = decode_part(entry, 8, case_flags & 0x08, deleted, name);
  if (entry[8] != ' ') {
    *out++ = u'.';
    out = decode_part(entry + 8, 3, case_flags & 0x10, false, out);
  }
  *out = 0;
}
