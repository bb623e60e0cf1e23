// JPEG: marker segments from SOI to EOI. The Huffman-coded data of sequential pictures is decoded
// to check it (see jpeg_entropy.h); other pictures' data is passed over to the next marker. A
// thumbnail inside an APP segment lies within that segment's length and is passed over with it.
// Where decoding breaks, the picture may go on in later sectors (a file split around another
// one): the one joining that decodes to the end is taken; without exactly one, the picture is
// reported as damaged from the break on.
#include <algorithm>
#include <cstring>
#include <memory>

#include "bytes.h"
#include "gapped_source.h"
#include "jpeg_entropy.h"
#include "walkers.h"

namespace sigscan {
namespace {

constexpr uint64_t sector = 512;
constexpr uint64_t break_search = 8 << 10;    // how far before a detected break its real start is looked for
constexpr uint64_t max_gap = 16 << 20;        // the largest gap between the two pieces looked at
constexpr uint64_t decode_budget = 32 << 20;  // coded data decoded, at most, per broken picture
constexpr uint64_t shown_partly = 4096;       // picture data that makes a broken picture worth writing
constexpr double seam_slack = 16;             // DC steps any seam may show in a flat picture
constexpr size_t max_joinings = 8;            // joinings that decode to the end, at most, to choose from

// Offset of the next marker after entropy-coded data starting at `pos`: an 0xFF not followed by a
// stuffed 0x00, a restart marker or fill; UINT64_MAX when the data runs out.
uint64_t skip_entropy_data(byte_source& s, uint64_t pos) {
  for (;;) {
    size_t got = 0;
    const uint8_t* p = s.view(pos, byte_source::max_get, &got);
    if (!p) return UINT64_MAX;
    const auto* ff = static_cast<const uint8_t*>(memchr(p, 0xFF, got));
    if (!ff) {
      pos += got;
      continue;
    }
    pos += static_cast<uint64_t>(ff - p);
    const uint8_t* next = s.get(pos + 1, 1);
    if (!next) return UINT64_MAX;
    if (*next == 0x00 || *next == 0xFF || (*next >= 0xD0 && *next <= 0xD7)) {
      pos += 1;
      continue;
    }
    return pos;
  }
}

struct frame_info {
  bool checkable = false;  // sequential, Huffman-coded, sizes known
  int width = 0, height = 0, count = 0, h_max = 1, v_max = 1, precision = 8;
  struct {
    int id, h, v, table;
  } components[4];
};

struct picture_state {
  jpeg_huffman dc[4], ac[4];
  int32_t dc_quantizer[4] = {1, 1, 1, 1};
  frame_info frame;
  uint32_t restart_interval = 0;
};

// Where the checked data of a picture broke, with what a decode needs to go on behind it.
struct break_info {
  bool broken = false;
  uint64_t at = 0, scan_start = 0;
  jpeg_scan_setup setup;
  std::deque<jpeg_entropy::state> states;
  std::shared_ptr<const picture_state> tables;  // what `setup` points into
};

bool read_tables(picture_state& ps, const uint8_t* p, size_t n) {
  size_t i = 0;
  while (i < n) {
    if (i + 17 > n) return false;
    const int kind = p[i] >> 4, id = p[i] & 15;
    size_t count = 0;
    for (int l = 0; l < 16; ++l) count += p[i + 1 + l];
    if (kind > 1 || id > 3 || count > 256 || i + 17 + count > n) return false;
    jpeg_huffman& h = kind ? ps.ac[id] : ps.dc[id];
    if (!h.build(p + i + 1, p + i + 17, count)) return false;
    i += 17 + count;
  }
  return true;
}

// DQT: the first (DC) value of each quantization table.
void read_quantizers(picture_state& ps, const uint8_t* p, size_t n) {
  for (size_t i = 0; i < n;) {
    const bool wide = p[i] >> 4;
    const size_t size = 1 + (wide ? 128 : 64);
    if (i + size > n) return;
    ps.dc_quantizer[p[i] & 3] = wide ? p[i + 1] << 8 | p[i + 2] : p[i + 1];
    i += size;
  }
}

void read_frame(picture_state& ps, uint8_t marker, const uint8_t* p, size_t n) {
  frame_info& f = ps.frame;
  f = {};
  if ((marker != 0xC0 && marker != 0xC1) || n < 6) return;
  f.precision = p[0];
  f.height = be16(p + 1);
  f.width = be16(p + 3);
  f.count = p[5];
  if ((f.precision != 8 && f.precision != 12) || f.height == 0 || f.width == 0 || f.count < 1 ||
      f.count > 4 || n < 6u + 3u * f.count)
    return;
  for (int c = 0; c < f.count; ++c) {
    const uint8_t* q = p + 6 + 3 * c;
    f.components[c] = {q[0], q[1] >> 4, q[1] & 15, q[2] & 3};
    if (f.components[c].h < 1 || f.components[c].h > 4 || f.components[c].v < 1 || f.components[c].v > 4)
      return;
    f.h_max = std::max(f.h_max, f.components[c].h);
    f.v_max = std::max(f.v_max, f.components[c].v);
  }
  f.checkable = true;
}

// The decoding set-up of a scan header, or false when its data cannot be checked.
bool read_scan(const picture_state& ps, const uint8_t* p, size_t n, jpeg_scan_setup* setup) {
  const frame_info& f = ps.frame;
  if (!f.checkable || n < 1) return false;
  const int count = p[0];
  if (count < 1 || count > 4 || n < 4u + 2u * count) return false;
  const uint8_t* tail = p + 1 + 2 * count;
  if (tail[0] != 0 || tail[1] != 63 || tail[2] != 0) return false;  // not a sequential scan
  *setup = {};
  setup->count = count;
  setup->restart_interval = ps.restart_interval;
  setup->max_category = f.precision == 12 ? 15 : 11;
  for (int i = 0; i < count; ++i) {
    int c = 0;
    while (c < f.count && f.components[c].id != p[1 + 2 * i]) ++c;
    if (c == f.count) return false;
    const jpeg_huffman &dc = ps.dc[p[2 + 2 * i] >> 4 & 3], &ac = ps.ac[p[2 + 2 * i] & 3];
    if (!dc.present || !ac.present) return false;
    // |DC| is at most 8 x 128 (8-bit samples, 16 x 2048 for 12-bit) over the quantizer.
    const int32_t range = f.precision == 12 ? 32768 : 1024;
    const int32_t quantizer = std::max(1, ps.dc_quantizer[f.components[c].table]);
    setup->components[i] = {count == 1 ? 1 : f.components[c].h * f.components[c].v,
                            (range + quantizer - 1) / quantizer + 1, &dc, &ac};
    if (count == 1) {  // one component: its own blocks, not MCUs
      const uint64_t w = (static_cast<uint64_t>(f.width) * f.components[c].h + f.h_max - 1) / f.h_max;
      const uint64_t h = (static_cast<uint64_t>(f.height) * f.components[c].v + f.v_max - 1) / f.v_max;
      setup->mcus = (w + 7) / 8 * ((h + 7) / 8);
      setup->mcus_per_row = (w + 7) / 8;
    } else if (i == 0) {
      setup->first_h = f.components[c].h;
      setup->first_v = f.components[c].v;
    }
  }
  if (count > 1) {
    setup->mcus_per_row = static_cast<uint64_t>((f.width + 8 * f.h_max - 1) / (8 * f.h_max));
    setup->mcus = setup->mcus_per_row * static_cast<uint64_t>((f.height + 8 * f.v_max - 1) / (8 * f.v_max));
  }
  return true;
}

// Walks the picture's markers; with `decode`, checks the data of every scan it can. A break in
// checked data ends the walk without a file and, with `broken`, says where it came.
walk_result walk_markers(byte_source& s, bool decode, break_info* broken) {
  const uint8_t* p = s.get(0, 4);
  if (!p || p[0] != 0xFF || p[1] != 0xD8 || p[2] != 0xFF) return {};
  auto ps = std::make_shared<picture_state>();
  bool frame = false, scan = false;
  uint64_t pos = 2;
  for (;;) {
    p = s.get(pos, 2);
    if (!p || p[0] != 0xFF) return {};
    uint8_t marker = p[1];
    if (marker == 0xFF) {  // fill byte before a marker
      pos += 1;
      continue;
    }
    if (marker == 0xD9) return frame && scan ? walk_result{pos + 2, nullptr} : walk_result{};
    if (marker == 0x00 || marker == 0xD8) return {};
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // markers without a length
      pos += 2;
      continue;
    }
    p = s.get(pos + 2, 2);
    if (!p) return {};
    uint16_t length = be16(p);
    if (length < 2) return {};
    const bool is_frame =
        marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    frame |= is_frame;
    const bool wanted =
        decode && (is_frame || marker == 0xC4 || marker == 0xDB || marker == 0xDD || marker == 0xDA);
    const uint8_t* body = wanted ? s.get(pos + 4, length - 2u) : nullptr;
    if (wanted && !body) return {};
    if (decode && marker == 0xC4 && !read_tables(*ps, body, length - 2u)) decode = false;  // leave unchecked
    if (decode && marker == 0xDD && length >= 4) ps->restart_interval = be16(body);
    if (decode && marker == 0xDB) read_quantizers(*ps, body, length - 2u);
    if (decode && is_frame) read_frame(*ps, marker, body, length - 2u);
    jpeg_scan_setup setup;
    const bool check = decode && marker == 0xDA && read_scan(*ps, body, length - 2u, &setup);
    pos += 2u + length;
    if (marker != 0xDA) continue;
    if (!frame) return {};
    scan = true;
    if (!check) {
      pos = skip_entropy_data(s, pos);
      if (pos == UINT64_MAX) return {};
      continue;
    }
    jpeg_entropy d(setup);
    uint64_t end = 0;
    const jpeg_entropy::outcome got = d.decode(s, jpeg_entropy::start_at(pos), &end, broken != nullptr);
    if (got == jpeg_entropy::outcome::broken && broken) *broken = {true, end, pos, setup, d.states(), ps};
    if (got != jpeg_entropy::outcome::done) return {};
    pos = end;
  }
}

// Sectors that can begin a picture's second piece: dense like coded picture data (text, zeros
// and most structures have far fewer bytes from 0x80 up), and no 0xFF before a byte that picture
// data never has there.
bool may_continue(const uint8_t* p) {
  size_t high = 0;
  for (size_t i = 0; i < sector; ++i) {
    high += p[i] >> 7;
    if (p[i] == 0xFF && i + 1 < sector && p[i + 1] != 0 && p[i + 1] != 0xFF &&
        (p[i + 1] < 0xD0 || p[i + 1] > 0xD9))
      return false;
  }
  return high >= sector / 5;
}

// Of the joinings that all decode to the end, the one whose seam is smooth where the others show
// a step: its DC values differ from the row above by at most half as much as the next best's, and
// by not much more than they do in the picture before the seam (another picture's data taken up
// by chance at the right block count would show there).
int pick_smoothest(byte_source& s, const break_info& b, const std::vector<gap_s>& found, gap_s* gap) {
  double best = -1, second = -1, best_before = 0;
  for (const gap_s& g : found) {
    gapped_source joined(s, {g});
    jpeg_entropy d(b.setup);
    jpeg_entropy::seam probe{g.at};
    if (d.measure(joined, b.scan_start, &probe) != jpeg_entropy::outcome::done) return 0;
    if (probe.blocks == 0 || probe.before_blocks == 0) return 0;
    if (best < 0 || probe.score < best) {
      best_before = probe.before;
      second = best;
      best = probe.score;
      *gap = g;
    } else if (second < 0 || probe.score < second) {
      second = probe.score;
    }
  }
  const bool clear = second < 0 || best * 2 <= second;
  return clear && best <= 3 * best_before + seam_slack ? 1 : 0;
}

// The gap behind the break whose joining decodes to the end of the picture: 1 when there is
// exactly one, or one clearly smoother than the others (in *gap), else 0.
int find_gap(byte_source& s, break_info& b, gap_s* gap) {
  if (b.states.empty()) return 0;
  const uint64_t last_cut = b.at / sector * sector;
  const uint64_t earliest = (b.states.front().next + sector - 1) / sector * sector;
  const uint64_t first_cut = std::max(earliest, last_cut > break_search ? last_cut - break_search : 0);
  if (first_cut > last_cut) return 0;
  std::vector<bool> open;  // per sector behind first_cut: may_continue
  for (uint64_t at = first_cut + sector; at <= last_cut + max_gap; at += sector) {
    const uint8_t* p = s.get(at, sector);
    if (!p) break;
    open.push_back(may_continue(p));
  }
  // Per cut, the latest state whose bits all come from before it.
  std::vector<std::pair<uint64_t, const jpeg_entropy::state*>> cuts;
  for (uint64_t cut = last_cut; cut >= first_cut && cut > b.scan_start; cut -= sector) {
    const jpeg_entropy::state* from = nullptr;
    for (const jpeg_entropy::state& st : b.states) {
      if (st.next <= cut) from = &st;
    }
    if (from) cuts.emplace_back(cut, from);
    if (cut < sector) break;
  }
  // Smaller gaps first: a joining taken up further into the picture's own later data decodes
  // long before it fails at the end, and the budget runs out on those, not before the right one.
  jpeg_entropy d(b.setup);
  uint64_t decoded = 0;
  std::vector<gap_s> found;
  for (uint64_t length = sector; length <= max_gap && decoded < decode_budget; length += sector) {
    for (const auto& [cut, from] : cuts) {
      const size_t i = static_cast<size_t>((cut + length - first_cut) / sector) - 1;
      if (i >= open.size() || !open[i]) continue;
      gapped_source joined(s, {{cut, length}});
      uint64_t end = 0;
      const jpeg_entropy::outcome got = d.decode(joined, *from, &end, false);
      decoded += end > from->next ? end - from->next : 0;
      if (got != jpeg_entropy::outcome::done || walk_markers(joined, true, nullptr).length == 0) continue;
      if (found.size() == max_joinings) return 0;
      found.push_back({cut, length});
    }
  }
  return found.empty() ? 0 : pick_smoothest(s, b, found, gap);
}

}  // namespace

walk_result walk_jpeg(byte_source& s) {
  break_info broken;
  walk_result whole = walk_markers(s, true, &broken);
  if (!broken.broken) return whole;
  gap_s gap;
  if (find_gap(s, broken, &gap) == 1) {
    gapped_source joined(s, {gap});
    walk_result r = walk_markers(joined, true, nullptr);
    r.gaps = {gap};
    return r;
  }
  // Not repaired: the whole run up to the next end marker, or the picture up to the break.
  walk_result damaged = walk_markers(s, false, nullptr);
  if (damaged.length == 0 && broken.at - broken.scan_start >= shown_partly) damaged.length = broken.at;
  if (damaged.length == 0) return {};
  damaged.damage = "the picture data breaks off";
  damaged.damaged_at = broken.at / sector * sector;
  return damaged;
}

}  // namespace sigscan
