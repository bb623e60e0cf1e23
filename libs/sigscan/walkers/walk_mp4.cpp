// MP4, MOV, M4A, 3GP, and the still-image files of the same box format (HEIC, AVIF): top-level
// boxes from "ftyp" on (for a QuickTime movie from before file types, from its first box on), as long as they
// are box types that stand at the top of such a file. A movie must hold a "moov" box, an image a "meta" box
// (its item list) and an "mdat" box. The major brand (for an image, also the compatible brands) names the
// type.
#include <algorithm>
#include <cstring>
#include <vector>

#include "bytes.h"
#include "gapped_source.h"
#include "mp4_index.h"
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

// The boxes an old QuickTime movie without "ftyp" starts with.
bool is_classic_start(const uint8_t* t) {
  return memcmp(t, "moov", 4) == 0 || memcmp(t, "mdat", 4) == 0 || memcmp(t, "wide", 4) == 0;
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

namespace {

// What the top-level walk found: where it ended and why, the moov box and the media data.
struct box_walk {
  walk_result result;
  uint64_t stopped = 0;    // where a box was expected and none stood
  bool cut_short = false;  // a box ran past the end of the source
  bool image = false;
  uint64_t moov_at = 0, moov_size = 0;
  std::vector<std::pair<uint64_t, uint64_t>> media;  // mdat data: (start, end)
};

box_walk walk_boxes(byte_source& s) {
  box_walk w;
  const uint8_t* p = s.get(0, 12);
  if (!p) return w;
  const char* ext = nullptr;
  const char* image = nullptr;
  if (memcmp(p + 4, "ftyp", 4) == 0) {
    if (be32(p) < 12 || be32(p) > 1024) return w;
    const uint8_t* ftyp = s.get(0, be32(p));
    if (!ftyp) return w;
    ext = kind_of(ftyp + 8);
    image = image_kind(ftyp, be32(ftyp));
    if (image) ext = image;
  } else if (is_classic_start(p + 4)) {
    ext = "mov";  // a QuickTime movie from before file types: its boxes from the first on
  } else {
    return w;
  }
  w.image = image != nullptr;
  bool movie = false, meta = false, media = false;
  uint64_t pos = 0;
  for (;;) {
    p = s.get(pos, 16);
    if (!p) p = s.get(pos, 8);
    if (!p || !is_top_level(p + 4)) break;
    uint64_t size = be32(p), head = 8;
    if (size == 1) {
      if (!s.get(pos, 16)) break;
      size = be64(p + 8);
      head = 16;
    }
    bool moov = memcmp(p + 4, "moov", 4) == 0;
    const bool mdat = memcmp(p + 4, "mdat", 4) == 0;
    meta |= memcmp(p + 4, "meta", 4) == 0;
    media |= mdat;
    if (size < head) break;
    // A box cut short: the file is incomplete. (A 64-bit size past the limit would also wrap the
    // position round to an earlier box and walk in a circle.)
    if (size > s.limit() - pos || !source_holds(s, pos + size)) {
      w.cut_short = true;
      return w;
    }
    if (moov && !movie) w.moov_at = pos, w.moov_size = size;
    if (mdat) w.media.emplace_back(pos + head, pos + size);
    movie |= moov;
    pos += size;
  }
  w.stopped = pos;
  const bool whole = image ? meta && media : movie;
  if (whole) w.result = {pos, ext};
  return w;
}

constexpr uint64_t sector = 512;
constexpr uint64_t break_search = 16 << 10;  // how far before a detected break its real start is looked for
constexpr uint64_t max_gap = 16 << 20;       // the largest gap between two pieces looked at
constexpr uint64_t quick_span = 1 << 20;     // samples behind a cut checked before the whole file is

// A joining of the movie with `gap` that walks to `length` and whose media data all checks out.
bool joins(byte_source& s, const gap_s& gap, uint64_t length) {
  gapped_source joined(s, {gap});
  const box_walk w = walk_boxes(joined);
  if (w.result.length != length || !w.moov_size) return false;
  mp4_index index;
  uint64_t at = 0;
  return index.read(joined, w.moov_at, w.moov_size) &&
         index.check(joined, w.media, &at) == mp4_index::verdict::whole;
}

// Cuts that can start a gap: sectors from just before `broken` back to the first media byte.
std::vector<uint64_t> cuts_before(uint64_t broken, uint64_t media_start) {
  std::vector<uint64_t> cuts;
  for (uint64_t cut = broken / sector * sector; cut > media_start && cut + break_search > broken;
       cut -= sector)
    cuts.push_back(cut);
  return cuts;
}

// The gap inside the media data of a movie whose boxes walk to `length` but whose samples break at
// `broken` (its index stands before the data): 1 when exactly one cut and gap length join it.
int gap_inside(byte_source& s, const box_walk& w, const mp4_index& index, uint64_t broken, gap_s* found_gap) {
  int found = 0;
  for (uint64_t cut : cuts_before(broken, w.media.front().first)) {
    const std::vector<mp4_index::nal_piece> near = index.nal_pieces(cut, cut + quick_span);
    const uint64_t longest = std::min(max_gap, s.limit() - w.result.length);
    for (uint64_t gap = sector; gap <= longest; gap += sector) {
      gapped_source joined(s, {{cut, gap}});
      if (!mp4_index::pieces_hold(joined, near)) continue;
      if (!joins(s, {cut, gap}, w.result.length)) continue;
      if (++found > 1) return 0;
      *found_gap = {cut, gap};
    }
  }
  return found;
}

// A movie whose top-level walk stopped inside its media data (its index comes last): the index
// further on, `gap` bytes later, and the one cut before the break that joins the two.
int gap_before_index(byte_source& s, const box_walk& w, gap_s* found_gap) {
  if (w.media.empty() || w.moov_size) return 0;
  for (uint64_t gap = sector; gap <= max_gap; gap += sector) {
    const uint8_t* p = s.get(w.stopped + gap, 8);
    if (!p) return 0;
    if (memcmp(p + 4, "moov", 4) != 0) continue;
    mp4_index index;
    if (!index.read(s, w.stopped + gap, be32(p))) continue;
    // Read in one run, the samples go wrong where the gap starts.
    std::vector<std::pair<uint64_t, uint64_t>> media = w.media;
    media.back().second = w.stopped;
    uint64_t broken = 0;
    if (index.check(s, media, &broken) != mp4_index::verdict::broken) return 0;
    int found = 0;
    for (uint64_t cut : cuts_before(broken, w.media.front().first)) {
      gapped_source joined(s, {{cut, gap}});
      const box_walk j = walk_boxes(joined);
      if (!j.result.length || !joins(s, {cut, gap}, j.result.length)) continue;
      if (++found > 1) return 0;
      *found_gap = {cut, gap};
    }
    return found;
  }
  return 0;
}

}  // namespace

walk_result walk_mp4(byte_source& s) {
  box_walk w = walk_boxes(s);
  gap_s gap;
  if (!w.result.length) {
    if (w.cut_short || w.image || gap_before_index(s, w, &gap) != 1) return {};
    gapped_source joined(s, {gap});
    walk_result r = walk_boxes(joined).result;
    r.gaps = {gap};
    return r;
  }
  mp4_index index;
  if (w.image || !index.read(s, w.moov_at, w.moov_size)) return w.result;
  uint64_t at = 0;
  switch (index.check(s, w.media, &at)) {
    case mp4_index::verdict::whole:
      return w.result;
    case mp4_index::verdict::outside:
      w.result.damage = "its index puts media data outside the file";
      w.result.damaged_at = std::min(at, w.result.length);
      return w.result;
    case mp4_index::verdict::broken:
      break;
  }
  if (gap_inside(s, w, index, at, &gap) == 1) {
    w.result.gaps = {gap};
    return w.result;
  }
  w.result.damage = "its video data breaks off";
  w.result.damaged_at = at;
  return w.result;
}

}  // namespace sigscan
