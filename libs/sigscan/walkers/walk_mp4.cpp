// MP4, MOV, M4A, 3GP, and the still-image files of the same box format (HEIC, AVIF): top-level
// boxes from "ftyp" on, as long as they are box types that stand at the top of such a file. A movie
// must hold a "moov" box, an image a "meta" box (its item list) and an "mdat" box. The major brand
// (for an image, also the compatible brands) names the type.
#include <cstring>

#include "bytes.h"
#include "walkers.h"

namespace sigscan {
namespace {

bool is_top_level(const uint8_t* t) {
  static const char* const types[] = {"ftyp", "moov", "mdat", "free", "skip", "wide", "uuid",
                                      "meta", "pdin", "moof", "mfra", "sidx", "styp", "ssix",
                                      "prft", "emsg", "udta", "pnot", "junk"};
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

// The image type an "ftyp" box names, among its major and compatible brands, or null.
const char* image_kind(const uint8_t* ftyp, uint32_t size) {
  static const char* const heic[] = {"heic", "heix", "heim", "heis", "hevc", "hevx"};
  for (uint32_t at = 8; at + 4 <= size; at += at == 8 ? 8 : 4) {  // the minor version is no brand
    const uint8_t* brand = ftyp + at;
    if (memcmp(brand, "avif", 4) == 0 || memcmp(brand, "avis", 4) == 0) return "avif";
    for (const char* b : heic) {
      if (memcmp(brand, b, 4) == 0) return "heic";
    }
  }
  return nullptr;
}

}  // namespace

walk_result walk_mp4(byte_source& s) {
  const uint8_t* p = s.get(0, 12);
  if (!p || memcmp(p + 4, "ftyp", 4) != 0 || be32(p) < 12 || be32(p) > 1024) return {};
  const uint8_t* ftyp = s.get(0, be32(p));
  if (!ftyp) return {};
  const char* ext = kind_of(ftyp + 8);
  const char* image = image_kind(ftyp, be32(ftyp));
  if (image) ext = image;
  bool movie = false, meta = false, media = false;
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
    meta |= memcmp(p + 4, "meta", 4) == 0;
    media |= memcmp(p + 4, "mdat", 4) == 0;
    if (size < 8) break;
    // A box cut short: the file is incomplete. (A 64-bit size past the limit would also wrap the
    // position round to an earlier box and walk in a circle.)
    if (size > s.limit() - pos || !source_holds(s, pos + size)) return {};
    movie |= moov;
    pos += size;
  }
  const bool whole = image ? meta && media : movie;
  return whole ? walk_result{pos, ext} : walk_result{};
}

}  // namespace sigscan
