// ZIP: local file headers (with their data) up to the central directory, its entries, the ZIP64
// records when present, and the end-of-central-directory record with its comment. The entry names
// tell the container types apart (docx, xlsx, pptx, odt, epub, jar, apk).
#include <cstring>
#include <string>

#include "bytes.h"
#include "walkers.h"

namespace sigscan {
namespace {

bool has_signature(byte_source& s, uint64_t pos, uint8_t a, uint8_t b) {
  const uint8_t* p = s.get(pos, 4);
  return p && p[0] == 'P' && p[1] == 'K' && p[2] == a && p[3] == b;
}

struct zip_kind {
  bool content_types = false, word = false, xl = false, ppt = false, manifest = false, android = false;
  std::string mimetype;

  void note(const std::string& name) {
    content_types |= name == "[Content_Types].xml";
    word |= name.rfind("word/", 0) == 0;
    xl |= name.rfind("xl/", 0) == 0;
    ppt |= name.rfind("ppt/", 0) == 0;
    manifest |= name == "META-INF/MANIFEST.MF";
    android |= name == "AndroidManifest.xml";
  }

  const char* ext() const {
    static const struct {
      const char* mime;
      const char* ext;
    } mimes[] = {
        {"application/vnd.oasis.opendocument.text", "odt"},
        {"application/vnd.oasis.opendocument.spreadsheet", "ods"},
        {"application/vnd.oasis.opendocument.presentation", "odp"},
        {"application/vnd.oasis.opendocument.graphics", "odg"},
        {"application/epub+zip", "epub"},
    };
    for (const auto& m : mimes) {
      if (mimetype == m.mime) return m.ext;
    }
    if (content_types && word) return "docx";
    if (content_types && xl) return "xlsx";
    if (content_types && ppt) return "pptx";
    if (android) return "apk";
    if (manifest) return "jar";
    return nullptr;
  }
};

// Compressed size of an entry written with a trailing data descriptor whose local header left the
// size 0: the first descriptor (with or without its signature) whose size field matches the
// distance. Returns the offset just past the descriptor, or UINT64_MAX.
uint64_t find_descriptor_end(byte_source& s, uint64_t data, bool zip64) {
  uint64_t from = data;
  for (;;) {
    uint64_t at = find_bytes(s, from, s.limit(), "PK");
    if (at == UINT64_MAX) return UINT64_MAX;
    const uint8_t* p = s.get(at, 4);
    if (!p) return UINT64_MAX;
    if (p[2] == 7 && p[3] == 8) {
      const uint8_t* d = s.get(at + 8, zip64 ? 8 : 4);
      if (d && (zip64 ? le64(d) : le32(d)) == at - data) return at + (zip64 ? 24 : 16);
    } else if ((p[2] == 3 && p[3] == 4) || (p[2] == 1 && p[3] == 2)) {
      // A descriptor without its signature ends right before the next header.
      uint64_t size_field = at - (zip64 ? 16 : 8);
      const uint8_t* d = at >= data + (zip64 ? 20 : 12) ? s.get(size_field, zip64 ? 8 : 4) : nullptr;
      if (d && (zip64 ? le64(d) : le32(d)) == size_field - 4 - data) return at;
    }
    from = at + 1;
  }
}

// A deflated entry with a trailing data descriptor: inflating finds the end of its data, and the
// descriptor that follows (with or without its signature) must state that CRC-32 and size. Returns
// the offset just past the descriptor, or UINT64_MAX.
uint64_t deflated_descriptor_end(byte_source& s, uint64_t data, bool zip64) {
  uint32_t crc = 0;
  uint64_t produced = 0;
  const uint64_t data_end = deflate_end(s, data, &crc, &produced);
  if (data_end == UINT64_MAX) return UINT64_MAX;
  const uint64_t at = data_end + (has_signature(s, data_end, 7, 8) ? 4 : 0);
  const size_t field = zip64 ? 8 : 4;
  const uint8_t* d = s.get(at, 4 + 2 * field);
  if (!d || le32(d) != crc) return UINT64_MAX;
  const uint64_t compressed = zip64 ? le64(d + 4) : le32(d + 4);
  const uint64_t original = zip64 ? le64(d + 12) : le32(d + 8);
  if (compressed != data_end - data || original != (zip64 ? produced : produced & 0xFFFFFFFFu))
    return UINT64_MAX;
  return at + 4 + 2 * field;
}

}  // namespace

walk_result walk_zip(byte_source& s) {
  zip_kind kind;
  uint64_t pos = 0;
  int entries = 0;
  while (has_signature(s, pos, 3, 4)) {
    const uint8_t* h = s.get(pos, 30);
    if (!h) return {};
    uint16_t flags = le16(h + 6), method = le16(h + 8), name_length = le16(h + 26),
             extra_length = le16(h + 28);
    uint64_t compressed = le32(h + 18);
    const uint8_t* name = s.get(pos + 30, name_length);
    if (!name) return {};
    std::string entry(reinterpret_cast<const char*>(name), name_length);
    bool zip64 = false;
    if (compressed == 0xFFFFFFFFu) {  // the real sizes are in the ZIP64 extra field
      const uint8_t* x = s.get(pos + 30 + name_length, extra_length);
      for (size_t i = 0; x && i + 4 <= extra_length;) {
        uint16_t id = le16(x + i), length = le16(x + i + 2);
        if (id == 1 && length >= 16 && i + 4 + 16 <= extra_length) {
          compressed = le64(x + i + 12);
          zip64 = true;
          break;
        }
        i += 4u + length;
      }
      if (!zip64) return {};
    }
    // No entry is larger than the source; a 64-bit size that is would wrap the position round.
    if (compressed > s.limit()) return {};
    uint64_t data = pos + 30 + name_length + extra_length;
    if (entries == 0 && entry == "mimetype" && method == 0 && compressed <= 128) {
      const uint8_t* m = s.get(data, static_cast<size_t>(compressed));
      if (m) kind.mimetype.assign(reinterpret_cast<const char*>(m), static_cast<size_t>(compressed));
    }
    kind.note(entry);
    if ((flags & 8) && compressed == 0) {
      // Inflating finds a deflated entry's end without a search that a cut-off file would run on
      // to the size limit; other methods are searched for their descriptor.
      pos = method == 8 ? deflated_descriptor_end(s, data, zip64) : find_descriptor_end(s, data, zip64);
      if (pos == UINT64_MAX) return {};
    } else {
      pos = data + compressed;
      if (flags & 8) pos += has_signature(s, pos, 7, 8) ? (zip64 ? 24 : 16) : (zip64 ? 20 : 12);
    }
    ++entries;
  }
  if (entries == 0) return {};
  while (has_signature(s, pos, 1, 2)) {
    const uint8_t* h = s.get(pos, 46);
    if (!h) return {};
    pos += 46ull + le16(h + 28) + le16(h + 30) + le16(h + 32);
  }
  if (has_signature(s, pos, 6, 6)) {
    const uint8_t* h = s.get(pos, 12);
    if (!h || le64(h + 4) > s.limit()) return {};
    pos += 12 + le64(h + 4);
  }
  if (has_signature(s, pos, 6, 7)) pos += 20;
  if (!has_signature(s, pos, 5, 6)) return {};
  const uint8_t* end = s.get(pos, 22);
  if (!end) return {};
  pos += 22u + le16(end + 20);
  return source_holds(s, pos) ? walk_result{pos, kind.ext()} : walk_result{};
}

}  // namespace sigscan
