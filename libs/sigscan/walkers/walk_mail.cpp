// E-mail: one message (.eml) or a mailbox of them (mbox, each message after a "From " line). A
// message is a block of header fields ("Name: value", continued on lines that start with a blank),
// which must hold at least two fields and one of From, Date, Received or Message-ID, then a blank
// line and the body. Text has no length field: the file ends after the last whole line of text.
// Mail is 7-bit or UTF-8 text. Every multipart boundary that was opened must also have been closed
// ("--boundary--"), so a multipart message cut short is no file.
#include <cctype>
#include <set>
#include <string>

#include "text_reader.h"
#include "walkers.h"

namespace sigscan {
namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The length of the field name before the colon, or 0 when the line is no header field.
size_t field_name(std::string_view line) {
  size_t i = 0;
  while (i < line.size() && i < 80 &&
         (std::isalnum(static_cast<unsigned char>(line[i])) || line[i] == '-' || line[i] == '_'))
    ++i;
  return i > 0 && i < line.size() && line[i] == ':' ? i : 0;
}

// The boundary a Content-Type line declares, or "".
std::string declared_boundary(std::string_view line) {
  const std::string l = lower(line);
  size_t at = l.find("boundary=");
  if (at == std::string::npos) return {};
  at += 9;
  std::string value;
  if (at < line.size() && line[at] == '"') {
    const size_t close = line.find('"', at + 1);
    if (close == std::string_view::npos) return {};
    value = line.substr(at + 1, close - at - 1);
  } else {
    while (at < line.size() && line[at] != ';' && line[at] != ' ' && line[at] != '\t') value += line[at++];
  }
  return value.size() <= 70 ? value : std::string();
}

struct message_state {
  bool in_header = true;
  int fields = 0;
  bool key_field = false;
};

}  // namespace

walk_result walk_mail(byte_source& s) {
  line_reader lines(s, 0, true);
  if (!lines.next()) return {};
  const bool mailbox = lines.text().substr(0, 5) == "From ";
  if (!mailbox && !field_name(lines.text())) return {};
  message_state m;
  std::set<std::string> declared, open;
  bool body_seen = false, after_blank = false;
  auto header_line = [&](std::string_view line) {
    if (line.empty()) {
      m.in_header = false;
      return m.fields >= 2 && m.key_field;
    }
    if (line[0] == ' ' || line[0] == '\t') return m.fields > 0;
    const size_t name = field_name(line);
    if (!name) return false;
    ++m.fields;
    const std::string key = lower(line.substr(0, name));
    m.key_field |= key == "from" || key == "date" || key == "received" || key == "message-id";
    return true;
  };
  if (!mailbox && !header_line(lines.text())) return {};
  while (lines.next()) {
    const std::string_view line = lines.text();
    if (mailbox && !m.in_header && after_blank && line.substr(0, 5) == "From ") {
      m = message_state{};
      after_blank = false;
      continue;
    }
    if (m.in_header && !header_line(line)) return {};
    body_seen |= !m.in_header;
    if (line.find("oundary=") != std::string_view::npos) {
      const std::string b = declared_boundary(line);
      if (!b.empty()) declared.insert(b);
    }
    if (line.size() > 2 && line[0] == '-' && line[1] == '-') {
      std::string_view rest = line.substr(2);
      while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t')) rest.remove_suffix(1);
      const bool closing = rest.size() > 2 && rest.substr(rest.size() - 2) == "--";
      const std::string b(closing ? rest.substr(0, rest.size() - 2) : rest);
      if (declared.count(b)) closing ? (void)open.erase(b) : (void)open.insert(b);
    }
    after_blank = line.empty();
  }
  if (!body_seen || m.in_header || !open.empty()) return {};
  return {lines.end(), mailbox ? "mbox" : nullptr};
}

}  // namespace sigscan
