// Netpbm pictures: PBM, PGM, PPM (P1 to P6) and PAM (P7). The header gives the size of a binary
// raster; a plain (ASCII) raster is read to its last value and that line's end.
#include <cctype>
#include <string>

#include "walkers.h"

namespace sigscan {
namespace {

constexpr uint64_t max_side = 1 << 20;

// Reads header tokens: numbers, or words in a PAM header, with # comments to the line end.
struct header_reader {
  byte_source& s;
  uint64_t pos;

  bool skip_space() {
    for (;;) {
      const uint8_t* c = s.get(pos, 1);
      if (!c) return false;
      if (*c == '#') {
        while ((c = s.get(pos, 1)) && *c != '\n') ++pos;
        if (!c) return false;
      } else if (!std::isspace(*c)) {
        return true;
      }
      ++pos;
    }
  }
  bool number(uint64_t* value, uint64_t max) {
    if (!skip_space()) return false;
    *value = 0;
    int digits = 0;
    for (const uint8_t* c; (c = s.get(pos, 1)) && std::isdigit(*c); ++pos, ++digits) {
      *value = *value * 10 + (*c - '0');
      if (*value > max) return false;
    }
    return digits > 0;
  }
  bool word(std::string* out) {
    if (!skip_space()) return false;
    out->clear();
    for (const uint8_t* c; (c = s.get(pos, 1)) && !std::isspace(*c) && out->size() < 32; ++pos)
      out->push_back(static_cast<char>(*c));
    return !out->empty();
  }
};

// PAM: WIDTH, HEIGHT, DEPTH and MAXVAL lines up to ENDHDR.
bool read_pam(header_reader& r, uint64_t* width, uint64_t* height, uint64_t* depth, uint64_t* maxval) {
  std::string key, type;
  *width = *height = *depth = *maxval = 0;
  for (int lines = 0; lines < 16 && r.word(&key); ++lines) {
    if (key == "ENDHDR") return *width && *height && *depth && *maxval;
    if (key == "TUPLTYPE") {
      if (!r.word(&type)) return false;
      continue;
    }
    uint64_t* field = key == "WIDTH"    ? width
                      : key == "HEIGHT" ? height
                      : key == "DEPTH"  ? depth
                      : key == "MAXVAL" ? maxval
                                        : nullptr;
    if (!field || !r.number(field, key == "MAXVAL" ? 65535 : max_side)) return false;
  }
  return false;
}

// After a plain raster's last value: blanks and one line end.
uint64_t line_end(byte_source& s, uint64_t pos) {
  for (const uint8_t* c; (c = s.get(pos, 1)) && (*c == ' ' || *c == '\t' || *c == '\r' || *c == '\n');
       ++pos) {
    if (*c == '\n') return pos + 1;
  }
  return pos;
}

}  // namespace

walk_result walk_netpbm(byte_source& s) {
  const uint8_t* p = s.get(0, 3);
  if (!p || p[0] != 'P' || p[1] < '1' || p[1] > '7' || !std::isspace(p[2])) return {};
  const int kind = p[1] - '0';
  static const char* const names[] = {"pbm", "pgm", "ppm", "pbm", "pgm", "ppm", "pam"};
  header_reader r{s, 2};
  uint64_t width = 0, height = 0, depth = kind == 3 || kind == 6 ? 3 : 1, maxval = 1;
  if (kind == 7) {
    if (!read_pam(r, &width, &height, &depth, &maxval) || depth > 16) return {};
  } else {
    if (!r.number(&width, max_side) || !r.number(&height, max_side) || width == 0 || height == 0) return {};
    if (kind != 1 && kind != 4 && (!r.number(&maxval, 65535) || maxval == 0)) return {};
  }
  const uint64_t samples = width * height * depth;
  if (kind <= 3) {  // plain: whitespace-separated values (PBM digits may touch)
    for (uint64_t i = 0; i < samples; ++i) {
      if (!r.skip_space()) return {};
      if (kind == 1) {
        const uint8_t* c = s.get(r.pos++, 1);
        if (!c || (*c != '0' && *c != '1')) return {};
        continue;
      }
      uint64_t v = 0;
      if (!r.number(&v, maxval)) return {};
    }
    return {line_end(s, r.pos), names[kind - 1]};
  }
  // One whitespace byte ends the header of a binary raster.
  const uint8_t* c = s.get(r.pos, 1);
  if (!c || !std::isspace(*c)) return {};
  const uint64_t raster = kind == 4 ? (width + 7) / 8 * height : samples * (maxval > 255 ? 2 : 1);
  const uint64_t end = r.pos + 1 + raster;
  return source_holds(s, end) ? walk_result{end, names[kind - 1]} : walk_result{};
}

}  // namespace sigscan
