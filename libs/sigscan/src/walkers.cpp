#include "walkers.h"

#include <cstring>

namespace sigscan {

const walker_entry all_walkers[] = {
    {"jpeg", walk_jpeg},   {"png", walk_png},     {"gif", walk_gif},     {"bmp", walk_bmp},
    {"riff", walk_riff},   {"zip", walk_zip},     {"pdf", walk_pdf},     {"ole2", walk_ole2},
    {"mp4", walk_mp4},     {"mp3", walk_mp3},     {"ogg", walk_ogg},     {"flac", walk_flac},
    {"sqlite", walk_sqlite}, {"elf", walk_elf},   {"pe", walk_pe},       {"tiff", walk_tiff},
    {"gzip", walk_gzip},   {"bzip2", walk_bzip2}, {"xz", walk_xz},       {"7z", walk_7z},
    {"rar", walk_rar},     {"ebml", walk_ebml},   {"midi", walk_midi},   {"rtf", walk_rtf},
    {"woff", walk_woff},   {"plain", walk_plain},
};
const size_t walker_count = sizeof(all_walkers) / sizeof(all_walkers[0]);

walker_fn find_walker(std::string_view name) {
  for (const walker_entry& w : all_walkers) {
    if (name == w.name) return w.walk;
  }
  return nullptr;
}

bool source_holds(byte_source& s, uint64_t length) {
  return length > 0 && s.get(length - 1, 1) != nullptr;
}

uint64_t find_bytes(byte_source& s, uint64_t from, uint64_t to, std::string_view needle) {
  const size_t n = needle.size();
  while (from < to) {
    size_t got = 0;
    // Ask for a chunk that overlaps the previous one by n - 1 bytes, so no match is split.
    const uint8_t* p = s.view(from, byte_source::max_get, &got);
    if (!p) return UINT64_MAX;
    if (got < n) {
      p = s.get(from, n);
      if (!p) return UINT64_MAX;
      got = n;
    }
    const void* hit = memmem(p, got, needle.data(), n);
    if (hit) {
      uint64_t at = from + static_cast<uint64_t>(static_cast<const uint8_t*>(hit) - p);
      return at < to ? at : UINT64_MAX;
    }
    from += got - n + 1;
  }
  return UINT64_MAX;
}

walk_result walk_plain(byte_source& s) { return {s.limit(), nullptr}; }

}  // namespace sigscan
