// Plain text: UTF-8 (or ASCII) lines from a sector start to a plausible end: zero bytes to the end
// of the sector (the slack behind a file), or, where other bytes follow, the last whole line
// before them. Runs that are short, have few lines, overlong lines or little that reads as words
// are not taken. The first lines name the kind: scripts by their "#!" line, subtitles, INI, CSV,
// Markdown, C and Python sources, else txt.
#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "walkers.h"

namespace sigscan {
namespace {

constexpr uint64_t min_length = 64;
constexpr uint64_t cut_line = 4;  // text after the last line end that shows the text was cut off
constexpr uint64_t max_line = 64 << 10;
constexpr size_t kept_lines = 40;
constexpr uint64_t sector = 512;

bool starts(const std::string& line, const char* prefix) { return line.rfind(prefix, 0) == 0; }

bool all_digits(const std::string& s) {
  return !s.empty() &&
         std::all_of(s.begin(), s.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

bool subtitle_time(const std::string& s) {  // "00:00:01,000 --> 00:00:04,000"
  static const char pattern[] = "dd:dd:dd,ddd --> dd:dd:dd,ddd";
  if (s.size() < sizeof pattern - 1) return false;
  for (size_t i = 0; i + 1 < sizeof pattern; ++i) {
    const char p = pattern[i], c = s[i];
    if (p == 'd' ? !std::isdigit(static_cast<unsigned char>(c)) : (p == ',' ? c != ',' && c != '.' : c != p))
      return false;
  }
  return true;
}

const char* script_kind(const std::string& first) {
  if (first.find("python") != std::string::npos) return "py";
  if (first.find("perl") != std::string::npos) return "pl";
  if (first.find("ruby") != std::string::npos) return "rb";
  if (first.find("php") != std::string::npos) return "php";
  if (first.find("node") != std::string::npos) return "js";
  return "sh";
}

// The same number (at least one) of `separator` on every line, with short cells that do not
// start with a blank as words after a comma in a sentence do: a table.
bool table_of(const std::vector<std::string>& lines, char separator) {
  if (lines.size() < 3) return false;
  const auto n = std::count(lines[0].begin(), lines[0].end(), separator);
  if (n < 1) return false;
  size_t cells = 0, blank_led = 0, chars = 0;
  for (const std::string& l : lines) {
    if (std::count(l.begin(), l.end(), separator) != n) return false;
    for (size_t at = l.find(separator); at != std::string::npos; at = l.find(separator, at + 1)) {
      blank_led += at + 1 < l.size() && l[at + 1] == ' ';
    }
    cells += static_cast<size_t>(n) + 1;
    chars += l.size();
  }
  return blank_led * 2 <= cells && chars <= cells * 40;
}

bool ini_like(const std::vector<std::string>& lines) {
  size_t sections = 0, keys = 0, other = 0;
  for (const std::string& l : lines) {
    if (l.empty() || l[0] == ';' || l[0] == '#') continue;
    if (l[0] == '[' && l.back() == ']') {
      ++sections;
    } else if (l.find('=') != std::string::npos) {
      ++keys;
    } else {
      ++other;
    }
  }
  const bool first_is_section = std::find_if(lines.begin(), lines.end(),
                                             [](const std::string& l) {
                                               return !l.empty() && l[0] != ';' && l[0] != '#';
                                             }) != lines.end() &&
                                [&] {
                                  for (const std::string& l : lines) {
                                    if (l.empty() || l[0] == ';' || l[0] == '#') continue;
                                    return l[0] == '[' && l.back() == ']';
                                  }
                                  return false;
                                }();
  return first_is_section && sections >= 1 && keys >= 1 && other == 0;
}

const char* kind_of(const std::vector<std::string>& lines) {
  const std::string& first = lines[0];
  if (starts(first, "#!")) return script_kind(first);
  if (starts(first, "WEBVTT")) return "vtt";
  if (lines.size() >= 2 && all_digits(first) && subtitle_time(lines[1])) return "srt";
  if (ini_like(lines)) return "ini";
  std::vector<std::string> filled;
  for (const std::string& l : lines) {
    if (!l.empty()) filled.push_back(l);
  }
  if (table_of(filled, '\t')) return "tsv";
  if (table_of(filled, ',') || table_of(filled, ';')) return "csv";
  bool include = false, python = false, tex = false;
  for (const std::string& l : lines) {
    include |= starts(l, "#include ") || starts(l, "#include<");
    python |= starts(l, "def ") || starts(l, "import ") ||
              (starts(l, "from ") && l.find(" import ") != std::string::npos);
    tex |= starts(l, "\\documentclass");
  }
  if (include) return "c";
  if (tex) return "tex";
  if (python) return "py";
  const bool underlined = lines.size() >= 2 && lines[1].size() >= 3 &&
                          (lines[1].find_first_not_of('=') == std::string::npos ||
                           lines[1].find_first_not_of('-') == std::string::npos);
  if (starts(first, "# ") || starts(first, "## ") || underlined) return "md";
  return "txt";
}

}  // namespace

walk_result walk_text(byte_source& s) {
  std::vector<std::string> lines(1);
  uint64_t pos = 0, line_start = 0, last_line_end = 0, line_count = 0, words = 0;
  int continuation = 0;
  uint8_t stop = 0;
  for (;;) {
    size_t got = 0;
    const uint8_t* p = s.view(pos, byte_source::max_get, &got);
    if (!p) return {};  // the source ended inside the text: no end seen
    size_t i = 0;
    bool ended = false;
    for (; i < got; ++i) {
      const uint8_t c = p[i];
      if (continuation > 0) {
        if ((c & 0xC0) != 0x80) {
          ended = true;
          break;
        }
        --continuation;
      } else if (c >= 0x80) {
        if (c < 0xC2 || c > 0xF4) {
          ended = true;
          break;
        }
        continuation = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : 1;
        ++words;
      } else if (c == '\n') {
        const uint64_t at = pos + i;
        if (at - line_start > max_line) return {};
        line_start = last_line_end = at + 1;
        ++line_count;
        if (lines.size() < kept_lines) {
          if (!lines.back().empty() && lines.back().back() == '\r') lines.back().pop_back();
          lines.emplace_back();
        }
        continue;
      } else if (c < 0x20 ? c != '\t' && c != '\r' && c != '\f' : c == 0x7F) {
        ended = true;
        break;
      } else if (std::isalnum(c)) {
        ++words;
      }
      if (lines.size() < kept_lines && line_count < kept_lines && lines.back().size() < 512)
        lines.back() += static_cast<char>(c);
    }
    pos += i;
    if (!ended) continue;
    stop = p[i];
    break;
  }
  // Zero bytes to the end of the sector are the slack behind a file; anything else may be another
  // file's bytes, so the text ends with its last whole line.
  uint64_t end = last_line_end;
  bool open_last = false;  // a last line without its line end belongs to the text
  if (stop == 0 && continuation == 0) {
    const uint64_t sector_end = (pos + sector - 1) / sector * sector;
    const uint8_t* rest = sector_end > pos ? s.get(pos, static_cast<size_t>(sector_end - pos)) : nullptr;
    bool zeros = sector_end == pos || rest != nullptr;
    for (uint64_t k = 0; rest && k < sector_end - pos; ++k) zeros = zeros && rest[k] == 0;
    if (zeros) {
      end = pos;
      open_last = pos > last_line_end;
    }
  }
  if (open_last && pos - line_start > max_line) return {};
  if (end < min_length || line_count + open_last < 2 || words * 5 < end) return {};
  if (!open_last && lines.size() > line_count) lines.pop_back();
  walk_result r{end, kind_of(lines)};
  // Other data in the middle of a line is where the text was cut off (its next piece lies
  // elsewhere, or was overwritten), not where a file ends. A byte or three that read as text are
  // as likely the start of the slack behind the file.
  if (end == last_line_end && pos >= last_line_end + cut_line) {
    r.damage = "it stops in the middle of a line, where other data begins";
    r.damaged_at = end;
  }
  return r;
}

}  // namespace sigscan
