// PostScript and EPS: the document-structure comments. The file ends at the "%%EOF" line that no
// embedded document (between "%%BeginDocument" and "%%EndDocument") holds; a file written without
// that line ends at the last whole line of its text, provided its "%%Trailer" was reached (the
// trailer's comments are read as UTF-8, which random bytes behind the file seldom are). Binary
// sections that state their length ("%%BeginBinary: N", "%%BeginData: N Binary Bytes") are stepped
// over. An EPS with the DOS binary header ends after the last of the parts that header places.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "bytes.h"
#include "text_reader.h"
#include "walkers.h"

namespace sigscan {
namespace {

bool starts(std::string_view line, std::string_view prefix) {
  return line.substr(0, prefix.size()) == prefix;
}

// The byte count of a binary section that starts after this line, or 0.
uint64_t binary_length(std::string_view line) {
  const bool binary = starts(line, "%%BeginBinary:");
  const bool data = starts(line, "%%BeginData:") && line.find("Binary") != std::string_view::npos &&
                    line.find("Lines") == std::string_view::npos;
  if (!binary && !data) return 0;
  const std::string digits(line.substr(line.find(':') + 1, 24));
  return std::strtoull(digits.c_str(), nullptr, 10);
}

walk_result walk_dos_eps(byte_source& s) {
  const uint8_t* h = s.get(0, 30);
  if (!h) return {};
  uint64_t end = 30;
  const uint32_t ps_at = le32(h + 4), ps_size = le32(h + 8);
  if (ps_at < 30 || ps_size < 4) return {};
  for (int part = 0; part < 3; ++part) {
    const uint32_t at = le32(h + 4 + 8 * part), size = le32(h + 8 + 8 * part);
    if (at && size) end = std::max<uint64_t>(end, uint64_t{at} + size);
  }
  const uint8_t* ps = s.get(ps_at, 4);
  if (!ps || memcmp(ps, "%!PS", 4) != 0 || !source_holds(s, end)) return {};
  return {end, "eps"};
}

}  // namespace

walk_result walk_ps(byte_source& s) {
  const uint8_t* h = s.get(0, 4);
  if (h && memcmp(h, "\xC5\xD0\xD3\xC6", 4) == 0) return walk_dos_eps(s);
  if (!h || memcmp(h, "%!PS", 4) != 0) return {};
  line_reader lines(s);
  if (!lines.next()) return {};
  const char* ext = lines.text().find("EPSF") != std::string_view::npos ? "eps" : nullptr;
  uint64_t depth = 0;
  bool trailer = false;
  while (lines.next()) {
    const std::string_view line = lines.text();
    if (line.size() < 2 || line[0] != '%' || line[1] != '%') continue;
    if (starts(line, "%%BeginDocument"))
      ++depth;
    else if (starts(line, "%%EndDocument") && depth)
      --depth;
    else if (depth == 0 && starts(line, "%%Trailer"))
      trailer = true, lines.set_utf8(true);
    else if (depth == 0 && starts(line, "%%EOF"))
      return {lines.end(), ext};
    else if (const uint64_t skip = binary_length(line))
      lines.skip_to(lines.end() + skip);
  }
  // The text ended: on a last "%%EOF" without a line end, or after a trailer.
  if (depth == 0 && lines.text() == "%%EOF") return {lines.end() + 5, ext};
  if (depth == 0 && trailer && lines.end() > 0) return {lines.end(), ext};
  return {};
}

}  // namespace sigscan
