// Sequential readers of text for the walkers of text formats (PostScript, mail, HTML, XML). Text is
// printable ASCII, tab, CR, LF, form feed and, for 8-bit text, every byte from 0x80 up (UTF-8 or a
// code page); a NUL or another control character ends it, as does the end of the source. Each byte
// is looked at once, a window of the source at a time.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "byte_source.h"

namespace sigscan {

// Whole lines (ending in LF) of 8-bit text, or of UTF-8 text, where bytes from 0x80 up must form
// valid sequences (random bytes rarely do, so text of that kind ends soon after its last line).
class line_reader {
 public:
  explicit line_reader(byte_source& s, uint64_t from = 0, bool utf8 = false)
      : s_(s), pos_(from), start_(from), utf8_(utf8) {}
  static constexpr size_t max_text = 4096;  // of a line kept for the caller; longer lines are cut

  // Moves to the next whole line; false when the text ends before its LF.
  bool next();
  uint64_t start() const { return start_; }  // where the line starts
  uint64_t end() const { return pos_; }      // after its LF (after the last whole line once next() failed)
  // The line without its line end (CR LF or LF); after next() failed, the part of a line before
  // the text's end.
  std::string_view text() const { return text_; }
  // From the next line on, reads UTF-8 text (or 8-bit text again).
  void set_utf8(bool utf8) { utf8_ = utf8; }
  // Goes on at `offset` (at or after end()), as if the bytes before it were one line.
  void skip_to(uint64_t offset) { pos_ = offset; }

 private:
  bool accept(uint8_t c);  // whether `c` continues the text
  byte_source& s_;
  uint64_t pos_;
  uint64_t start_;
  bool utf8_;
  int continuation_ = 0;  // bytes still due in a UTF-8 sequence
  std::string text_;
};

// Code units of 8-bit or UTF-16 text (either byte order), one at a time.
class unit_reader {
 public:
  enum encoding { bytes, utf16le, utf16be };
  unit_reader(byte_source& s, uint64_t from, encoding e)
      : s_(s), pos_(from), width_(e == bytes ? 1 : 2), big_(e == utf16be) {}

  // The next code unit, or -1 at the end of the text (the unit is then not consumed).
  int32_t next();
  // The next unit without consuming it, or -1.
  int32_t peek();
  uint64_t offset() const { return pos_; }  // of the next unit
  // Consumes units up to the next `stop` (which is left to read); false when the text ends first.
  // Runs through the units in memory without a call per unit: most of a document is content.
  bool skip_to(uint16_t stop);

 private:
  bool fill();
  byte_source& s_;
  uint64_t pos_;
  unsigned width_;
  bool big_;
  const uint8_t* chunk_ = nullptr;  // units at pos_ in memory
  size_t left_ = 0;                 // bytes of them
};

}  // namespace sigscan
