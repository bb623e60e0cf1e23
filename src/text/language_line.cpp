#include "text/language_line.h"

namespace {

// The characters "\s" matches in the C locale.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// "." of the patterns: anything but a line terminator.
bool is_line_char(char c) { return c != '\n' && c != '\r'; }

bool all_line_chars(std::string_view s) {
  for (char c : s) {
    if (!is_line_char(c)) return false;
  }
  return true;
}

bool parse_section(std::string_view line, language_line_s& out) {
  size_t begin = 0, end = line.size();
  while (begin < end && is_blank(line[begin])) ++begin;
  while (end > begin && is_blank(line[end - 1])) --end;
  if (end - begin < 2 || line[begin] != '[' || line[end - 1] != ']') return false;
  std::string_view name = line.substr(begin + 1, end - begin - 2);
  if (!all_line_chars(name)) return false;
  out.kind = language_line_s::section_line;
  out.name = QByteArray(name.data(), static_cast<qsizetype>(name.size()));
  return true;
}

// Where the quoted text after an '=' at `eq` ends: the closing quote, or npos when the rest of the
// line is not blanks, a quote, at least one character, a quote, blanks.
size_t text_after(std::string_view line, size_t eq, size_t last_quote, size_t* open_quote) {
  size_t pos = eq + 1;
  while (pos < line.size() && is_blank(line[pos])) ++pos;
  if (pos >= line.size() || line[pos] != '"') return std::string_view::npos;
  if (last_quote == std::string_view::npos || last_quote < pos + 2) return std::string_view::npos;
  *open_quote = pos;
  return last_quote;
}

bool parse_text(std::string_view line, language_line_s& out) {
  // The closing quote is the last character before trailing blanks.
  size_t end = line.size();
  while (end > 0 && is_blank(line[end - 1])) --end;
  if (end == 0 || line[end - 1] != '"') return false;
  size_t last_quote = end - 1;
  size_t leading = 0;
  while (leading < line.size() && is_blank(line[leading])) ++leading;

  // The key is greedy, so the match uses the last '=' that is followed by a quoted text; the
  // leading blanks give back as few characters as needed for the key to start with a non-';'.
  for (size_t eq = last_quote; eq-- > 0;) {
    if (line[eq] != '=') continue;
    size_t open_quote = 0;
    if (text_after(line, eq, last_quote, &open_quote) == std::string_view::npos) continue;
    std::string_view text = line.substr(open_quote + 1, last_quote - open_quote - 1);
    if (!all_line_chars(text)) continue;
    for (size_t start = leading + 1; start-- > 0;) {
      if (start >= eq || line[start] == ';') continue;
      std::string_view key = line.substr(start, eq - start);
      if (!all_line_chars(key.substr(1))) return false;
      out.kind = language_line_s::text_line;
      out.key = QByteArray(key.data(), static_cast<qsizetype>(key.size()));
      out.text = QByteArray(text.data(), static_cast<qsizetype>(text.size()));
      return true;
    }
    return false;  // a later, smaller key start cannot exist for an earlier '=' either
  }
  return false;
}

}  // namespace

language_line_s parse_language_line(std::string_view line) {
  language_line_s out;
  if (parse_section(line, out)) return out;
  parse_text(line, out);
  return out;
}

QByteArray apply_language_escapes(QByteArray text) {
  text.replace("\\t", "\t");
  text.replace("\\n", "\n");
  return text;
}
