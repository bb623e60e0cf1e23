// Structure walkers: each decides whether the bytes at the start of a source form a file of its
// kind and, if so, how long the file is. A walker reads only through the source, which bounds every
// read, so arbitrary bytes are safe input.
#pragma once
#include <string_view>
#include <vector>

#include "byte_source.h"

namespace sigscan {

// Device bytes that lie inside a split file's run but are not its own: `length` bytes in front of
// the file's byte `at` (another file's clusters between its two pieces).
struct gap_s {
  uint64_t at = 0, length = 0;
};

struct walk_result {
  walk_result() = default;
  walk_result(uint64_t length_, const char* ext_) : length(length_), ext(ext_) {}

  uint64_t length = 0;        // 0: not a file of this kind
  const char* ext = nullptr;  // a more precise type than the configured one (docx for a zip), or null
  // Why the file's content fails its own checks (a picture that breaks off, a wrong checksum), or
  // null: a damaged file is still reported, but never written as whole.
  const char* damage = nullptr;
  uint64_t damaged_at = 0;  // the first byte of the file known to be wrong
  std::vector<gap_s> gaps;  // in file order; empty for a file in one piece
};

using walker_fn = walk_result (*)(byte_source&);

// The walker of a configuration name ("jpeg", "zip", "plain", ...), or null for an unknown name.
walker_fn find_walker(std::string_view name);

struct walker_entry {
  const char* name;
  walker_fn walk;
};
// Every walker, in a fixed order (for the fuzz harness and the configuration check).
extern const walker_entry all_walkers[];
extern const size_t walker_count;

walk_result walk_jpeg(byte_source& s);
walk_result walk_png(byte_source& s);
walk_result walk_gif(byte_source& s);
walk_result walk_bmp(byte_source& s);
walk_result walk_riff(byte_source& s);
walk_result walk_zip(byte_source& s);
walk_result walk_pdf(byte_source& s);
walk_result walk_ole2(byte_source& s);
walk_result walk_mp4(byte_source& s);
walk_result walk_mp3(byte_source& s);
walk_result walk_ogg(byte_source& s);
walk_result walk_flac(byte_source& s);
walk_result walk_sqlite(byte_source& s);
walk_result walk_elf(byte_source& s);
walk_result walk_pe(byte_source& s);
walk_result walk_tiff(byte_source& s);
walk_result walk_gzip(byte_source& s);
walk_result walk_bzip2(byte_source& s);
walk_result walk_xz(byte_source& s);
walk_result walk_7z(byte_source& s);
walk_result walk_rar(byte_source& s);
walk_result walk_ebml(byte_source& s);
walk_result walk_midi(byte_source& s);
walk_result walk_rtf(byte_source& s);
walk_result walk_woff(byte_source& s);
walk_result walk_aiff(byte_source& s);
walk_result walk_au(byte_source& s);
walk_result walk_tar(byte_source& s);
walk_result walk_cab(byte_source& s);
walk_result walk_chm(byte_source& s);
walk_result walk_ps(byte_source& s);
walk_result walk_markup(byte_source& s);
walk_result walk_psd(byte_source& s);
walk_result walk_ico(byte_source& s);
walk_result walk_mail(byte_source& s);
walk_result walk_plain(byte_source& s);
walk_result walk_mpeg(byte_source& s);
walk_result walk_mpegts(byte_source& s);
walk_result walk_netpbm(byte_source& s);
walk_result walk_xcf(byte_source& s);
walk_result walk_jxl(byte_source& s);
walk_result walk_text(byte_source& s);

// Shared helpers of the walkers.
// True when `length` bytes from the start all lie within the source (the file is complete).
bool source_holds(byte_source& s, uint64_t length);
// The end of the raw deflate stream starting at `pos` (inflated to find it), or UINT64_MAX when the
// stream breaks or runs out. Fills the CRC-32 and length of what it inflated.
uint64_t deflate_end(byte_source& s, uint64_t pos, uint32_t* crc, uint64_t* produced);
// First offset at or after `from` (and below `to`) where `needle` starts, or UINT64_MAX.
uint64_t find_bytes(byte_source& s, uint64_t from, uint64_t to, std::string_view needle);

}  // namespace sigscan
