/*
 * Builds one JSON object per line in a reused byte buffer: begin opens it, each field writes a
 * key, comma-separated after the first, and its value, and end closes it and returns the text.
 * Strings go through json_string_into, which writes non-ASCII as UTF-8 except bidi controls,
 * escaped like control characters, and replaces unpaired surrogate halves with U+FFFD.
 */
#include "cli/cli_json_line.h"

#include <charconv>

#include "text/bidi_control.h"

namespace {

char hex_digit(unsigned v) { return static_cast<char>(v < 10 ? '0' + v : 'a' + v - 10); }

// Encodes a code point of at least 0x80 as 2 to 4 UTF-8 bytes, the last continuation byte shared
// by all lengths: U+00E9 gives C3 A9.
void utf8_into(QByteArray& out, char32_t c) {
  if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  }
  out += static_cast<char>(0x80 | (c & 0x3F));
}

}  // namespace

void json_string_into(QByteArray& out, QStringView text) {
  out += '"';
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t u = text[i].unicode();
    if (u >= 0x80 && !is_bidi_control(u)) {
      char32_t c = u;
      // A valid pair becomes one code point written as four UTF-8 bytes, and i skips the low half.
      if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(text[i + 1].unicode()))
        c = QChar::surrogateToUcs4(u, text[++i].unicode());
      else if (QChar::isSurrogate(u))
        c = QChar::ReplacementCharacter;  // JSON readers reject an escaped lone half
      utf8_into(out, c);
      continue;
    }
    // Printable ASCII other than quote and backslash goes out unchanged.
    if (u >= 0x20 && u < 0x80 && u != '"' && u != '\\') {
      out += static_cast<char>(u);
      continue;
    }
    out += '\\';
    switch (u) {
      case '"':
        out += '"';
        break;
      case '\\':
        out += '\\';
        break;
      case '\b':
        out += 'b';
        break;
      case '\f':
        out += 'f';
        break;
      case '\n':
        out += 'n';
        break;
      case '\r':
        out += 'r';
        break;
      case '\t':
        out += 't';
        break;
      default:  // other control characters, and those that reorder the text around them
        out += 'u';
        for (int shift = 12; shift >= 0; shift -= 4) out += hex_digit((u >> shift) & 0xF);
    }
  }
  out += '"';
}

void cli_json_line_c::begin() {
  text_.clear();  // keeps the buffer's room
  text_ += '{';
}

void cli_json_line_c::key(const char* name) {
  // A size above 1 means a field already follows the opening brace, so a comma separates this one.
  if (text_.size() > 1) text_ += ',';
  text_ += '"';
  text_ += name;
  text_ += "\":";
}

void cli_json_line_c::field(const char* name, int64_t value) {
  key(name);
  // 24 bytes hold any int64_t in decimal; the longest, the minimum with its sign, is 20
  // characters.
  char digits[24];
  const auto written = std::to_chars(digits, digits + sizeof digits, value);
  text_.append(digits, written.ptr - digits);
}

void cli_json_line_c::field(const char* name, bool value) {
  key(name);
  text_ += value ? "true" : "false";
}

void cli_json_line_c::field(const char* name, QStringView value) {
  key(name);
  json_string_into(text_, value);
}

// Returns the buffer itself; the next begin clears it, so the caller writes it out before then.
const QByteArray& cli_json_line_c::end() {
  text_ += '}';
  return text_;
}
