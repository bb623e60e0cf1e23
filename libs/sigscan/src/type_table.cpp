/*
 * Parses a configuration text, one file type per line: extension, on/off, maximum size, walker
 * name, then any number of header patterns or "any". Blank lines and lines whose first word starts
 * with '#' are skipped; the first bad line fails the whole text. builtin() parses the compiled-in
 * text once and keeps the result for the life of the program.
 */
#include "type_table.h"

#include <cctype>
#include <cstdlib>
#include <sstream>

namespace sigscan {
namespace {

// A decimal count with an optional K, M or G suffix (binary multiples), nonzero and at most 2^50
// bytes. Example: "64M" gives 67108864.
bool parse_size(const std::string& text, uint64_t* out) {
  char* end = nullptr;
  unsigned long long value = std::strtoull(text.c_str(), &end, 10);
  // strtoull accepts a leading minus and negates the value, so a minus is rejected explicitly.
  if (end == text.c_str() || text[0] == '-') return false;
  uint64_t scale = 1;
  std::string unit(end);
  if (unit == "K")
    scale = 1ull << 10;
  else if (unit == "M")
    scale = 1ull << 20;
  else if (unit == "G")
    scale = 1ull << 30;
  else if (!unit.empty())
    return false;
  // Dividing the limit by the scale avoids the overflow that value * scale could hit.
  if (value == 0 || value > (1ull << 50) / scale) return false;
  *out = value * scale;
  return true;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
}

// "HEX[@OFFSET]": two hex digits or "??" per byte; the first two bytes must be fixed (they key the
// dispatch) and the header must fit in a sector.
bool parse_header(const std::string& text, header_spec* out) {
  std::string hex = text;
  size_t at = text.find('@');
  if (at != std::string::npos) {
    hex = text.substr(0, at);
    std::string offset = text.substr(at + 1);
    char* end = nullptr;
    unsigned long value = std::strtoul(offset.c_str(), &end, 10);
    // The offset must be all decimal digits and below 512, a position inside the sector.
    if (offset.empty() || *end != '\0' || value >= 512) return false;
    out->offset = static_cast<uint32_t>(value);
  }
  if (hex.size() < 4 || hex.size() % 2 != 0) return false;
  for (size_t i = 0; i < hex.size(); i += 2) {
    if (hex[i] == '?' && hex[i + 1] == '?') {
      // Bytes 0 and 1 (hex characters 0–3) must be fixed.
      if (i < 4) return false;
      out->bytes.push_back(0);
      out->mask.push_back(0);
      continue;
    }
    int high = hex_digit(hex[i]), low = hex_digit(hex[i + 1]);
    if (high < 0 || low < 0) return false;
    out->bytes.push_back(static_cast<uint8_t>(high << 4 | low));
    out->mask.push_back(0xFF);
  }
  // The whole pattern must end within the 512-byte sector. Example: offset 500 with 13 bytes
  // fails.
  return out->offset + out->bytes.size() <= 512;
}

// One to seven characters, each a lowercase ASCII letter or a digit.
bool valid_ext(const std::string& ext) {
  if (ext.empty() || ext.size() > 7) return false;
  for (char c : ext) {
    if (!std::islower(static_cast<unsigned char>(c)) && !std::isdigit(static_cast<unsigned char>(c)))
      return false;
  }
  return true;
}

}  // namespace

bool type_table::parse(std::string_view text, std::string* error) {
  std::vector<file_type> parsed;
  std::istringstream lines{std::string(text)};
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    // Drops the CR of CRLF line ends.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream fields(line);
    std::string ext, state, size, walker, header;
    if (!(fields >> ext) || ext[0] == '#') continue;
    file_type type;
    type.ext = ext;
    // The walker is looked up only when the earlier fields are well formed.
    bool ok = valid_ext(ext) && fields >> state >> size >> walker && (state == "on" || state == "off") &&
              parse_size(size, &type.max_size);
    type.enabled = state == "on";
    type.walker_name = walker;
    type.walk = ok ? find_walker(walker) : nullptr;
    ok = ok && type.walk != nullptr;
    // "any" may stand alongside headers, but each type needs at least one of the two.
    while (ok && fields >> header) {
      if (header == "any") {
        type.any_sector = true;
        continue;
      }
      header_spec spec;
      ok = parse_header(header, &spec);
      // A spec that failed to parse is pushed as well, but ok is then false and the line is
      // rejected.
      type.headers.push_back(spec);
    }
    if (!ok || (type.headers.empty() && !type.any_sector)) {
      // The 1-based line number and the line's text go into the message.
      if (error) *error = "line " + std::to_string(number) + ": " + line;
      return false;
    }
    parsed.push_back(std::move(type));
  }
  if (parsed.empty()) {
    if (error) *error = "no file types";
    return false;
  }
  // `types` is replaced only after every line parses, so a failed parse leaves the old table in
  // place.
  types = std::move(parsed);
  return true;
}

const type_table& type_table::builtin() {
  // The function-local static parses the built-in text once, on the first call.
  static const type_table table = [] {
    type_table t;
    t.parse(builtin_text(), nullptr);
    return t;
  }();
  return table;
}

}  // namespace sigscan
