// Feeds arbitrary bytes through the language file's line parser, line by line as the loader does.
#include <cstdint>
#include <string_view>

#include "text/language_line.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view all(reinterpret_cast<const char*>(data), size);
  while (!all.empty()) {
    size_t end = all.find('\n');
    std::string_view line = all.substr(0, end == std::string_view::npos ? all.size() : end + 1);
    language_line_s parsed = parse_language_line(line.substr(0, 2047));
    if (parsed.kind == language_line_s::text_line) apply_language_escapes(parsed.text);
    all.remove_prefix(line.size());
  }
  return 0;
}
