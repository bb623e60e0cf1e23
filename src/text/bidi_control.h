#pragma once

// Characters that reorder the text around them when shown (right-to-left overrides, isolates,
// marks). Names come from the scanned volume: one of these in a name can make "gpj.exe" look like
// "exe.jpg" in a listing, so listings show them escaped instead of letting them act.
inline bool is_bidi_control(char16_t c) {
  return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2066 && c <= 0x2069);
}
