/*
 * Copies a movie's moov box into memory and turns each track's sample tables into byte ranges of
 * the carved file: one range per sample for H.264/H.265 tracks whose NAL length size is known, one
 * per chunk for the rest. check first requires every range to lie inside one of the given media
 * spans, then walks the length-prefixed NAL units of each NAL track's samples and reports the
 * lowest failing offset among the first failures it meets. nal_pieces and pieces_hold run the same
 * NAL walk over the samples that touch a chosen byte window.
 */
#include "mp4_index.h"

#include <algorithm>
#include <cstring>

#include "bytes.h"

namespace sigscan {
namespace {

// max_moov caps the bytes of moov copied into memory; max_samples caps one track's sample count,
// and with it the size of its pieces vector.
constexpr uint64_t max_moov = 64 << 20;
constexpr uint64_t max_samples = 16 << 20;

// A span inside the moov copy; a null data pointer with size 0 means not found.
struct box_view {
  const uint8_t* data;
  uint64_t size;
};

// The child box of `type` in `parent` (after `skip` header bytes), or an empty view.
box_view child(box_view parent, const char* type, uint64_t skip = 0) {
  // Each box starts with a 32-bit big-endian size and a 4-character type; size 1 means a 64-bit
  // size follows, making the header 16 bytes.
  for (uint64_t at = skip; at + 8 <= parent.size;) {
    uint64_t size = be32(parent.data + at), head = 8;
    if (size == 1 && at + 16 <= parent.size) size = be64(parent.data + at + 8), head = 16;
    // A size smaller than its header (including 0, "to the end") or one running past the parent
    // ends the search, because no later box can be located reliably.
    if (size < head || size > parent.size - at) return {nullptr, 0};
    if (std::memcmp(parent.data + at + 4, type, 4) == 0) return {parent.data + at + head, size - head};
    at += size;
  }
  return {nullptr, 0};
}

std::vector<box_view> children(box_view parent, const char* type) {
  std::vector<box_view> out;
  // Unlike child, this takes only 32-bit sizes and stops at the first bad box, keeping the matches
  // found before it.
  for (uint64_t at = 0; at + 8 <= parent.size;) {
    const uint64_t size = be32(parent.data + at);
    if (size < 8 || size > parent.size - at) break;
    if (std::memcmp(parent.data + at + 4, type, 4) == 0) out.push_back({parent.data + at + 8, size - 8});
    at += size;
  }
  return out;
}

// The NAL length size a sample description names (avcC or hvcC), or 0.
int nal_length_of(box_view stsd) {
  // stsd holds 4 bytes of version and flags and a 4-byte entry count, then the first entry, which
  // is the only one looked at.
  if (stsd.size < 16) return 0;
  const box_view entry{stsd.data + 8, stsd.size - 8};
  const uint64_t size = be32(entry.data);
  // A visual sample entry has 78 bytes of fixed fields after its 8-byte header; its child boxes
  // such as avcC follow them.
  if (size < 8 + 78 || size > entry.size) return 0;
  const char* type = reinterpret_cast<const char*>(entry.data + 4);
  const box_view inner{entry.data + 8 + 78, size - 8 - 78};
  if (!std::memcmp(type, "avc1", 4) || !std::memcmp(type, "avc3", 4)) {
    const box_view c = child(inner, "avcC");
    // The low two bits hold the length size minus one, so the result is 1 to 4; hvcC keeps the
    // same bits in byte 21.
    return c.size >= 5 ? (c.data[4] & 3) + 1 : 0;
  }
  if (!std::memcmp(type, "hvc1", 4) || !std::memcmp(type, "hev1", 4)) {
    const box_view c = child(inner, "hvcC");
    return c.size >= 22 ? (c.data[21] & 3) + 1 : 0;
  }
  return 0;
}

bool read_track(box_view trak, mp4_track* out) {
  const box_view stbl = child(child(child(trak, "mdia"), "minf"), "stbl");
  const box_view stsz = child(stbl, "stsz"), stsc = child(stbl, "stsc");
  box_view stco = child(stbl, "stco");
  // co64 is consulted only when stco is absent, and wide then selects 8-byte chunk offsets.
  const bool wide = !stco.data;
  if (wide) stco = child(stbl, "co64");
  if (!stsz.data || !stsc.data || !stco.data || stsz.size < 12 || stsc.size < 8 || stco.size < 8)
    return false;
  out->nal_length = nal_length_of(child(stbl, "stsd"));
  // stsz: version/flags, a fixed sample size, the sample count, and a per-sample size table only
  // when the fixed size is 0; stsc and stco hold a count at byte 4 and their entries from byte 8.
  const uint32_t fixed = be32(stsz.data + 4), samples = be32(stsz.data + 8);
  const uint32_t runs = be32(stsc.data + 4), chunks = be32(stco.data + 4);
  // The bounds are computed in 64 bits, so a huge run or chunk count cannot wrap the product and
  // pass.
  if (samples > max_samples || (fixed == 0 && 12 + 4ull * samples > stsz.size) ||
      8 + 12ull * runs > stsc.size || 8 + (wide ? 8ull : 4ull) * chunks > stco.size)
    return false;
  uint32_t sample = 0;
  for (uint32_t r = 0; r < runs; ++r) {
    const uint32_t first = be32(stsc.data + 8 + 12 * r), per_chunk = be32(stsc.data + 12 + 12 * r);
    // A run covers chunks up to the next run's first chunk; the last run reaches the end of the
    // chunk table. Example: runs starting at 1 and 3 with 5 chunks cover 1–2 and 3–5.
    const uint32_t last = r + 1 < runs ? be32(stsc.data + 20 + 12 * r) : chunks + 1;
    // Chunk numbers are 1-based, and runs must rise strictly without passing the chunk table.
    if (first < 1 || last <= first || last > chunks + 1) return false;
    for (uint32_t c = first; c < last; ++c) {
      uint64_t at = wide ? be64(stco.data + 8 + 8ull * (c - 1)) : be32(stco.data + 8 + 4ull * (c - 1));
      uint64_t chunk_size = 0;
      for (uint32_t k = 0; k < per_chunk; ++k, ++sample) {
        // Samples are handed out across chunks in order; needing more than stsz lists rejects the
        // track.
        if (sample >= samples) return false;
        const uint64_t size = fixed ? fixed : be32(stsz.data + 12 + 4ull * sample);
        if (out->nal_length) out->pieces.emplace_back(at + chunk_size, size);
        chunk_size += size;
      }
      if (!out->nal_length) out->pieces.emplace_back(at, chunk_size);
    }
  }
  // Every sample stsz lists must also have been placed in some chunk.
  return sample == samples;
}

// The samples at `piece` are NAL units behind lengths of `length` bytes; false at *bad.
bool nal_units(byte_source& s, std::pair<uint64_t, uint64_t> piece, int length, uint64_t* bad) {
  // Walks one sample's units: each has a big-endian length of `length` bytes followed by that many
  // bytes.
  uint64_t at = piece.first;
  const uint64_t end = piece.first + piece.second;
  while (at < end) {
    // Asks for the length field plus the unit's first header byte.
    const uint8_t* p = s.get(at, static_cast<size_t>(length) + 1);
    uint64_t n = 0;
    for (int i = 0; p && i < length; ++i) n = n << 8 | p[i];
    // A zero length, a unit running past the piece, or a set top bit in the NAL header fails; *bad
    // gets that unit's offset.
    if (!p || n == 0 || end - at < static_cast<uint64_t>(length) + n || (p[length] & 0x80))
      return *bad = at, false;
    // Example: length 4 and n = 10 move the next unit 14 bytes on.
    at += length + n;
  }
  return true;
}

}  // namespace

bool mp4_index::read(byte_source& s, uint64_t at, uint64_t size) {
  tracks.clear();
  if (size < 8 || size > max_moov) return false;
  // The copy excludes moov's 8-byte header, so child offsets count from its first child box.
  std::vector<uint8_t> moov(static_cast<size_t>(size - 8));
  // view can return fewer bytes than asked, so the copy goes on window by window.
  for (uint64_t done = 0; done < moov.size();) {
    size_t got = 0;
    const uint8_t* p = s.view(at + 8 + done, moov.size() - done, &got);
    if (!p) return false;
    std::memcpy(moov.data() + done, p, got);
    done += got;
  }
  for (const box_view& trak : children({moov.data(), moov.size()}, "trak")) {
    mp4_track t;
    // One unreadable track fails the whole index; tracks read before it stay in `tracks`.
    if (!read_track(trak, &t)) return false;
    tracks.push_back(std::move(t));
  }
  return true;
}

mp4_index::verdict mp4_index::check(byte_source& s, const std::vector<std::pair<uint64_t, uint64_t>>& media,
                                    uint64_t* at) const {
  for (const mp4_track& t : tracks) {
    for (const auto& piece : t.pieces) {
      const bool inside = std::any_of(media.begin(), media.end(), [&](const auto& m) {
        // The piece must start within [m.first, m.second] and fit before m.second; the test
        // subtracts instead of adding, so it cannot overflow. Example: m = (100, 200) takes (150,
        // 50) but not (150, 51).
        return piece.first >= m.first && piece.first <= m.second && piece.second <= m.second - piece.first;
      });
      // The first piece outside any media span ends the check before any NAL walk.
      if (!inside) return *at = piece.first, verdict::outside;
    }
  }
  uint64_t first_bad = UINT64_MAX;
  for (const mp4_track& t : tracks) {
    if (!t.nal_length) continue;
    for (const auto& piece : t.pieces) {
      uint64_t bad = 0;
      // Pieces at or past the first bad offset found so far cannot lower it and are skipped; each
      // track stops at its own first failure.
      if (piece.first < first_bad && !nal_units(s, piece, t.nal_length, &bad)) {
        first_bad = std::min(first_bad, bad);
        break;
      }
    }
  }
  if (first_bad == UINT64_MAX) return verdict::whole;
  *at = first_bad;
  return verdict::broken;
}

std::vector<mp4_index::nal_piece> mp4_index::nal_pieces(uint64_t from, uint64_t to) const {
  std::vector<nal_piece> out;
  for (const mp4_track& t : tracks) {
    if (!t.nal_length) continue;
    for (const auto& piece : t.pieces) {
      // Keeps pieces whose range [offset, offset + size) meets [from, to).
      if (piece.first + piece.second > from && piece.first < to)
        out.push_back({piece.first, piece.second, t.nal_length});
    }
  }
  // Sorting by offset puts the interleaved samples of several tracks in file order.
  std::sort(out.begin(), out.end(),
            [](const nal_piece& a, const nal_piece& b) { return a.offset < b.offset; });
  return out;
}

bool mp4_index::pieces_hold(byte_source& s, const std::vector<nal_piece>& pieces) {
  for (const nal_piece& p : pieces) {
    uint64_t bad = 0;
    // Stops at the first piece whose units do not check out.
    if (!nal_units(s, {p.offset, p.size}, p.length, &bad)) return false;
  }
  return true;
}

}  // namespace sigscan
