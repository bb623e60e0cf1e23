/*
 * Looks up structure walkers by name in a fixed table and provides the helpers they share: a
 * bounds check on the source, a chunked byte search, and an inflater that finds where a deflate
 * stream ends. Each helper reads only through the byte_source. Each helper reports failure as
 * false or UINT64_MAX rather than a partial answer.
 */
#include "walkers.h"

#include <zlib.h>

#include <cstring>
#include <vector>

namespace sigscan {

const walker_entry all_walkers[] = {
    {"jpeg", walk_jpeg},     {"png", walk_png},       {"gif", walk_gif},       {"bmp", walk_bmp},
    {"riff", walk_riff},     {"zip", walk_zip},       {"pdf", walk_pdf},       {"ole2", walk_ole2},
    {"mp4", walk_mp4},       {"mp3", walk_mp3},       {"ogg", walk_ogg},       {"flac", walk_flac},
    {"sqlite", walk_sqlite}, {"elf", walk_elf},       {"pe", walk_pe},         {"tiff", walk_tiff},
    {"gzip", walk_gzip},     {"bzip2", walk_bzip2},   {"xz", walk_xz},         {"7z", walk_7z},
    {"rar", walk_rar},       {"ebml", walk_ebml},     {"midi", walk_midi},     {"rtf", walk_rtf},
    {"woff", walk_woff},     {"aiff", walk_aiff},     {"au", walk_au},         {"tar", walk_tar},
    {"cab", walk_cab},       {"chm", walk_chm},       {"ps", walk_ps},         {"markup", walk_markup},
    {"psd", walk_psd},       {"ico", walk_ico},       {"mail", walk_mail},     {"plain", walk_plain},
    {"mpeg", walk_mpeg},     {"mpegts", walk_mpegts}, {"netpbm", walk_netpbm}, {"text", walk_text},
    {"xcf", walk_xcf},       {"jxl", walk_jxl},
};
const size_t walker_count = sizeof(all_walkers) / sizeof(all_walkers[0]);

// A linear scan in which the first entry whose name matches wins, so a name listed twice resolves
// to its earlier entry.
walker_fn find_walker(std::string_view name) {
  for (const walker_entry& w : all_walkers) {
    if (name == w.name) return w.walk;
  }
  return nullptr;
}

// A readable last byte stands for the whole range: length 0 gives false, and length 10 asks for
// byte 9 only.
bool source_holds(byte_source& s, uint64_t length) { return length > 0 && s.get(length - 1, 1) != nullptr; }

uint64_t find_bytes(byte_source& s, uint64_t from, uint64_t to, std::string_view needle) {
  const size_t n = needle.size();
  while (from < to) {
    size_t got = 0;
    // Ask for a chunk that overlaps the previous one by n - 1 bytes, so no match is split.
    const uint8_t* p = s.view(from, byte_source::max_get, &got);
    if (!p) return UINT64_MAX;
    // A chunk shorter than the needle cannot hold a match, so get asks for exactly n bytes, which
    // fails when the source ends first.
    if (got < n) {
      p = s.get(from, n);
      if (!p) return UINT64_MAX;
      got = n;
    }
    const void* hit = memmem(p, got, needle.data(), n);
    if (hit) {
      uint64_t at = from + static_cast<uint64_t>(static_cast<const uint8_t*>(hit) - p);
      // The chunk can run past `to`, so a hit at or beyond it counts as not found.
      return at < to ? at : UINT64_MAX;
    }
    // For example, a 4-byte needle and a 100-byte chunk at 0 resume at 97, rereading the last 3
    // bytes.
    from += got - n + 1;
  }
  return UINT64_MAX;
}

uint64_t deflate_end(byte_source& s, uint64_t pos, uint32_t* crc, uint64_t* produced) {
  z_stream z{};
  // Negative window bits select raw deflate, with no zlib or gzip header or trailer.
  if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return UINT64_MAX;
  std::vector<uint8_t> out(1 << 16);
  *crc = crc32(0, nullptr, 0);
  *produced = 0;
  int rc = Z_OK;
  while (rc == Z_OK) {
    size_t got = 0;
    const uint8_t* in = s.view(pos, byte_source::max_get, &got);
    if (!in) break;
    z.next_in = const_cast<Bytef*>(in);
    z.avail_in = static_cast<uInt>(got);
    while (rc == Z_OK && z.avail_in > 0) {
      z.next_out = out.data();
      z.avail_out = static_cast<uInt>(out.size());
      rc = inflate(&z, Z_NO_FLUSH);
      size_t made = out.size() - z.avail_out;
      *crc = crc32(*crc, out.data(), static_cast<uInt>(made));
      *produced += made;
      // Z_BUF_ERROR means no progress could be made, but when output was produced the buffer was
      // only full, so inflation goes on.
      if (rc == Z_BUF_ERROR && made > 0) rc = Z_OK;
    }
    // Only consumed input advances pos, so after Z_STREAM_END the bytes left over belong to what
    // follows and pos ends just past the stream. When view fails first, rc is still Z_OK and the
    // result is UINT64_MAX.
    pos += got - z.avail_in;
  }
  inflateEnd(&z);
  return rc == Z_STREAM_END ? pos : UINT64_MAX;
}

// Any source is taken as a plain file running to the source's limit.
walk_result walk_plain(byte_source& s) { return {s.limit(), nullptr}; }

}  // namespace sigscan
