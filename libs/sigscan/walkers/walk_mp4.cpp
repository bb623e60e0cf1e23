// MP4, MOV, M4A, 3GP: top-level boxes from "ftyp" on, as long as they are box types that stand at
// the top of such a file; the file must hold a "moov" box. The major brand names the type.
#include <cstring>

#include "bytes.h"
#include "walkers.h"

namespace sigscan {
namespace {

bool is_top_level(const uint8_t* t) {
  static const char* const types[] = {"ftyp", "moov", "mdat", "free", "skip", "wide", "uuid", "meta", "pdin",
                                      "moof", "mfra", "sidx", "styp", "ssix", "prft", "emsg", "udta", "pnot",
                                      "junk"};
  for (const char* type : types) {
    if (memcmp(t, type, 4) == 0) return true;
  }
  return false;
}

const char* kind_of(const uint8_t* brand) {
  if (memcmp(brand, "qt  ", 4) == 0) return "mov";
  if (memcmp(brand, "M4A ", 4) == 0 || memcmp(brand, "M4B ", 4) == 0) return "m4a";
  if (memcmp(brand, "3gp", 3) == 0 || memcmp(brand, "3g2", 3) == 0) return "3gp";
  return nullptr;
}

}  // namespace

walk_result walk_mp4(byte_source& s) {
  const uint8_t* p = s.get(0, 12);
  if (!p || memcmp(p + 4, "ftyp", 4) != 0 || be32(p) < 12 || be32(p) > 1024) return {};
  const char* ext = kind_of(p + 8);
  bool movie = false;
  uint64_t pos = 0;
  for (;;) {
    p = s.get(pos, 16);
    if (!p) p = s.get(pos, 8);
    if (!p || !is_top_level(p + 4)) break;
    uint64_t size = be32(p);
    if (size == 1) {
      if (!s.get(pos, 16)) break;
      size = be64(p + 8);
    }
    bool moov = memcmp(p + 4, "moov", 4) == 0;
    if (size < 8) break;
    // A box cut short: the file is incomplete. (A 64-bit size past the limit would also wrap the
    // position round to an earlier box and walk in a circle.)
    if (size > s.limit() - pos || !source_holds(s, pos + size)) return {};
    movie |= moov;
    pos += size;
  }
  return movie ? walk_result{pos, ext} : walk_result{};
}

}  // namespace sigscan
