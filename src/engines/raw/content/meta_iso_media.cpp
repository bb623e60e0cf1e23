// ISO media files (MP4, QuickTime, M4A, 3GP, HEIC): the movie header's creation time, the
// iTunes-style tags of songs, and the EXIF item of HEIF pictures.
#include "engines/raw/content/content_reader.h"
#include "engines/raw/content/meta_parsers.h"

namespace content {
namespace {

constexpr int64_t seconds_1904_to_1970 = 2082844800;
constexpr uint32_t max_box_read = 1 << 20;
constexpr int max_boxes = 256;

struct box_s {
  uint64_t at = 0;       // first byte of the box
  uint64_t payload = 0;  // first byte after its header
  uint64_t end = 0;
  QByteArray type;
};

// The boxes in [from, to), one after another; stops at the first that does not fit.
template <class Visit>
void each_box(content_reader_i& file, uint64_t from, uint64_t to, Visit visit) {
  uint64_t at = from;
  for (int n = 0; n < max_boxes && at + 8 <= to; ++n) {
    const QByteArray h = file.read(at, 16);
    if (h.size() < 8) return;
    box_s box{at, at + 8, 0, h.mid(4, 4)};
    uint64_t size = u32(h, 0, true);
    if (size == 1) {
      if (h.size() < 16) return;
      size = u64(h, 8, true);
      box.payload = at + 16;
    } else if (size == 0) {
      size = to - at;
    }
    if (size < box.payload - at || size > to - at) return;
    box.end = at + size;
    if (!visit(box)) return;
    at = box.end;
  }
}

QByteArray payload_of(content_reader_i& file, const box_s& box) {
  return file.read(box.payload,
                   static_cast<uint32_t>(std::min<uint64_t>(box.end - box.payload, max_box_read)));
}

// The movie header: version, flags, then the creation time (32 or 64 bits, from 1904 on).
int64_t movie_created(const QByteArray& mvhd) {
  const uint64_t value = byte_at(mvhd, 0) == 1 ? u64(mvhd, 4, true) : u32(mvhd, 4, true);
  const int64_t seconds = static_cast<int64_t>(value) - seconds_1904_to_1970;
  // Before 1971 or past 2200 is an unset or broken clock.
  return seconds > 31536000 && seconds < 7258118400 ? seconds : 0;
}

// "ilst" items: each holds a "data" box whose payload is a type, a locale and the value.
void read_item_list(content_reader_i& file, const box_s& ilst, content_meta_s& meta) {
  each_box(file, ilst.payload, ilst.end, [&](const box_s& item) {
    QString* field = item.type == "\xA9nam" ? &meta.title
                     : item.type ==
                             "\xA9"
                             "ART"
                         ? &meta.artist
                     : item.type == "aART" && meta.artist.isEmpty() ? &meta.artist
                                                                    : nullptr;
    if (field)
      each_box(file, item.payload, item.end, [&](const box_s& data) {
        if (data.type == "data" && u32(payload_of(file, data), 0, true) == 1)  // UTF-8 text
          *field = QString::fromUtf8(payload_of(file, data).mid(8));
        return data.type != "data";
      });
    return true;
  });
}

// A "meta" box is a full box (four bytes of version and flags) in ISO files, a plain one in
// QuickTime's: its first child, the handler, tells where the children start.
uint64_t meta_children(content_reader_i& file, const box_s& meta) {
  return file.read(meta.payload + 4, 4) == "hdlr" ? meta.payload : meta.payload + 4;
}

void read_movie(content_reader_i& file, const box_s& moov, content_meta_s& meta) {
  each_box(file, moov.payload, moov.end, [&](const box_s& box) {
    if (box.type == "mvhd") meta.captured = movie_created(payload_of(file, box));
    if (box.type == "udta")
      each_box(file, box.payload, box.end, [&](const box_s& udta) {
        if (udta.type == "meta")
          each_box(file, meta_children(file, udta), udta.end, [&](const box_s& child) {
            if (child.type == "ilst") read_item_list(file, child, meta);
            return true;
          });
        return true;
      });
    return true;
  });
}

// HEIF: the item of type "Exif" found in the item info, its bytes by the item locations; they
// start with the offset of the TIFF header behind a four-byte field.
void read_heif_exif(content_reader_i& file, const box_s& meta_box, content_meta_s& meta) {
  uint32_t exif_item = 0;
  box_s iloc;
  each_box(file, meta_box.payload + 4, meta_box.end, [&](const box_s& box) {
    if (box.type == "iloc") iloc = box;
    if (box.type != "iinf") return true;
    const QByteArray head = file.read(box.payload, 8);
    const uint64_t first = box.payload + 4 + (byte_at(head, 0) == 0 ? 2 : 4);
    each_box(file, first, box.end, [&](const box_s& infe) {
      const QByteArray p = file.read(infe.payload, 16);
      const int version = byte_at(p, 0);
      if (infe.type != "infe" || version < 2) return true;
      const uint32_t id = version == 2 ? u16(p, 4, true) : u32(p, 4, true);
      const qint64 type_at = version == 2 ? 8 : 10;
      if (p.mid(type_at, 4) == "Exif") exif_item = id;
      return exif_item == 0;
    });
    return true;
  });
  if (!exif_item || iloc.type.isEmpty()) return;
  const QByteArray p = payload_of(file, iloc);
  const int version = byte_at(p, 0);
  const int offset_size = uint8_t(byte_at(p, 4)) >> 4;
  const int length_size = uint8_t(byte_at(p, 4)) & 15;
  const int base_size = uint8_t(byte_at(p, 5)) >> 4;
  const int index_size = version >= 1 ? uint8_t(byte_at(p, 5)) & 15 : 0;
  auto sized = [&](qint64 at, int size) -> uint64_t {
    return size == 4 ? u32(p, at, true) : size == 8 ? u64(p, at, true) : 0;
  };
  qint64 at = 6;
  const uint32_t count = version < 2 ? u16(p, at, true) : u32(p, at, true);
  at += version < 2 ? 2 : 4;
  for (uint32_t i = 0; i < count && at < p.size(); ++i) {
    const uint32_t id = version < 2 ? u16(p, at, true) : u32(p, at, true);
    at += version < 2 ? 2 : 4;
    if (version >= 1) at += 2;  // construction method
    at += 2;                    // data reference index
    const uint64_t base = sized(at, base_size);
    at += base_size;
    const uint16_t extents = u16(p, at, true);
    at += 2;
    for (uint16_t e = 0; e < extents && at < p.size(); ++e) {
      at += index_size;
      const uint64_t offset = sized(at, offset_size), length = sized(at + offset_size, length_size);
      at += offset_size + length_size;
      if (id != exif_item || e != 0 || length < 8) continue;
      const uint32_t tiff_at = u32(file.read(base + offset, 4), 0, true);
      if (tiff_at < length - 4) read_tiff(file, base + offset + 4 + tiff_at, meta);
      return;
    }
  }
}

}  // namespace

void read_iso_media(content_reader_i& file, content_meta_s& meta) {
  each_box(file, 0, file.size(), [&](const box_s& box) {
    if (box.type == "moov") read_movie(file, box, meta);
    if (box.type == "meta") read_heif_exif(file, box, meta);
    return true;
  });
}

}  // namespace content
