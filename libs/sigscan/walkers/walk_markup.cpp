// HTML and XML documents, in 8-bit text (UTF-8 or a code page) or UTF-16 of either byte order (told
// by the byte order mark or by how "<?" is spelled). The prolog (XML declaration, comments,
// processing instructions, document type) is stepped over up to the root element. An XML document
// ends where its root element closes, elements counted through comments, CDATA sections and quoted
// attribute values; HTML, which need not nest, at its first "</html>". One line end after the end
// is part of the file. Text that breaks off first is no file.
#include <cctype>
#include <string>

#include "text_reader.h"
#include "walkers.h"

namespace sigscan {
namespace {

bool is_space(int32_t u) { return u == ' ' || u == '\t' || u == '\r' || u == '\n'; }
bool is_name(int32_t u) {
  return u >= 0x80 || std::isalnum(u) || u == '-' || u == '_' || u == ':' || u == '.';
}
int32_t lower(int32_t u) { return u >= 'A' && u <= 'Z' ? u + 32 : u; }

// Consumes units up to and including `pattern` (ASCII, at most 3 characters); false when the
// text ends first.
bool skip_past(unit_reader& r, std::string_view pattern) {
  int32_t last[3] = {-1, -1, -1};
  const size_t n = pattern.size();
  for (int32_t u; (u = r.next()) >= 0;) {
    last[0] = last[1], last[1] = last[2], last[2] = u;
    bool hit = true;
    for (size_t i = 0; i < n; ++i) hit &= last[3 - n + i] == pattern[i];
    if (hit) return true;
  }
  return false;
}

// Consumes the rest of a tag after its name, up to '>', over quoted values; sets *empty for "/>".
bool skip_tag(unit_reader& r, bool* empty) {
  int32_t quote = 0, last = 0;
  for (int32_t u; (u = r.next()) >= 0; last = u) {
    if (quote) {
      if (u == quote) quote = 0;
    } else if (u == '"' || u == '\'') {
      quote = u;
    } else if (u == '>') {
      *empty = last == '/';
      return true;
    } else if (u == '<') {
      return false;
    }
  }
  return false;
}

// A document type: up to its '>', over an internal subset in brackets and quoted strings.
bool skip_doctype(unit_reader& r) {
  int depth = 0;
  int32_t quote = 0;
  for (int32_t u; (u = r.next()) >= 0;) {
    if (quote) {
      if (u == quote) quote = 0;
    } else if (u == '"' || u == '\'') {
      quote = u;
    } else if (u == '[') {
      ++depth;
    } else if (u == ']') {
      --depth;
    } else if (u == '>' && depth <= 0) {
      return true;
    }
  }
  return false;
}

// After '<' and '!': a comment, a CDATA section or a declaration, consumed whole.
bool skip_bang(unit_reader& r) {
  if (r.peek() == '-') {
    r.next();
    return r.next() == '-' && skip_past(r, "-->");
  }
  if (r.peek() == '[') return skip_past(r, "]]>");
  return skip_doctype(r);
}

std::string read_name(unit_reader& r) {
  std::string name;
  while (is_name(r.peek()) && name.size() < 64) name += static_cast<char>(lower(r.next()) & 0xFF);
  return name;
}

// Ends at the first "</html" closed by '>' (case does not matter).
bool skip_to_html_end(unit_reader& r) {
  static const char close[] = "</html";
  size_t matched = 0;
  for (int32_t u; (matched > 0 || r.skip_to('<')) && (u = r.next()) >= 0;) {
    if (matched == 6) {
      if (u == '>') return true;
      if (!is_space(u)) matched = 0;
      continue;
    }
    if (lower(u) == close[matched])
      ++matched;
    else
      matched = u == '<' ? 1 : 0;
  }
  return false;
}

// From inside the root element's start tag: whether its element closes.
bool skip_to_root_end(unit_reader& r) {
  bool empty = false;
  if (!skip_tag(r, &empty)) return false;
  uint64_t depth = empty ? 0 : 1;
  while (depth > 0) {
    if (!r.skip_to('<')) return false;
    r.next();
    const int32_t kind = r.next();
    if (kind == '/') {
      if (!skip_tag(r, &empty)) return false;
      --depth;
    } else if (kind == '!') {
      if (!skip_bang(r)) return false;
    } else if (kind == '?') {
      if (!skip_past(r, "?>")) return false;
    } else if (is_name(kind)) {
      if (!skip_tag(r, &empty)) return false;
      if (!empty) ++depth;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

walk_result walk_markup(byte_source& s) {
  const uint8_t* h = s.get(0, 4);
  if (!h) return {};
  unit_reader::encoding e = unit_reader::bytes;
  uint64_t from = 0;
  if (h[0] == 0xEF && h[1] == 0xBB && h[2] == 0xBF)
    from = 3;
  else if (h[0] == 0xFF && h[1] == 0xFE)
    e = unit_reader::utf16le, from = 2;
  else if (h[0] == 0xFE && h[1] == 0xFF)
    e = unit_reader::utf16be, from = 2;
  else if (h[0] == '<' && h[1] == 0 && h[2] != 0 && h[3] == 0)
    e = unit_reader::utf16le;
  else if (h[0] == 0 && h[1] == '<' && h[2] == 0 && h[3] != 0)
    e = unit_reader::utf16be;
  unit_reader r(s, from, e);
  // The prolog, up to the root element.
  std::string root;
  for (int items = 0; root.empty(); ++items) {
    while (is_space(r.peek())) r.next();
    if (r.next() != '<' || items > 64) return {};
    const int32_t kind = r.next();
    if (kind == '?') {
      if (!skip_past(r, "?>")) return {};
    } else if (kind == '!') {
      if (!skip_bang(r)) return {};
    } else if (is_name(kind)) {
      root = static_cast<char>(lower(kind) & 0xFF) + read_name(r);
    } else {
      return {};
    }
  }
  const bool html = root == "html";
  if (html ? !skip_to_html_end(r) : !skip_to_root_end(r)) return {};
  if (r.peek() == '\r') r.next();
  if (r.peek() == '\n') r.next();
  return {r.offset(), html ? "html" : root == "svg" ? "svg" : "xml"};
}

}  // namespace sigscan
