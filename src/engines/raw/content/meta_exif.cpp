// EXIF in JPEG pictures (the APP1 segment) and in TIFF-shaped files (TIFF, camera raw files): the
// maker and model of the camera, and when the picture was taken.
#include "engines/raw/content/content_reader.h"
#include "engines/raw/content/meta_parsers.h"

namespace content {
namespace {

constexpr uint16_t tag_make = 0x010F, tag_model = 0x0110, tag_date_time = 0x0132, tag_exif_ifd = 0x8769;
constexpr uint16_t tag_original = 0x9003, tag_digitized = 0x9004;
constexpr uint16_t type_ascii = 2, type_long = 4;
constexpr uint32_t max_entries = 512;
constexpr uint32_t max_text = 256;

struct tiff_s {
  content_reader_i& file;
  uint64_t base = 0;
  bool big = false;
};

struct tags_s {
  QString make, model, date_time, original, digitized;
  uint32_t exif_ifd = 0;
};

// The text a ASCII entry holds, inline in its value field or at its offset.
QString ascii_value(tiff_s& t, const QByteArray& entry) {
  const uint32_t count = std::min(u32(entry, 4, t.big), max_text);
  const QByteArray bytes =
      count <= 4 ? entry.mid(8, count) : t.file.read(t.base + u32(entry, 8, t.big), count);
  const qsizetype end = bytes.indexOf('\0');
  return guess_text(end < 0 ? bytes : bytes.left(end)).trimmed();
}

// One directory's tags of interest.
void read_ifd(tiff_s& t, uint32_t offset, tags_s& tags, bool exif) {
  const QByteArray head = t.file.read(t.base + offset, 2);
  const uint32_t count = std::min<uint32_t>(u16(head, 0, t.big), max_entries);
  const QByteArray entries = t.file.read(t.base + offset + 2, count * 12);
  for (uint32_t i = 0; i < count && qint64(i) * 12 + 12 <= entries.size(); ++i) {
    const QByteArray entry = entries.mid(qsizetype(i) * 12, 12);
    const uint16_t tag = u16(entry, 0, t.big), type = u16(entry, 2, t.big);
    if (type == type_ascii) {
      QString* field = !exif && tag == tag_make        ? &tags.make
                       : !exif && tag == tag_model     ? &tags.model
                       : !exif && tag == tag_date_time ? &tags.date_time
                       : exif && tag == tag_original   ? &tags.original
                       : exif && tag == tag_digitized  ? &tags.digitized
                                                       : nullptr;
      if (field) *field = ascii_value(t, entry);
    } else if (!exif && tag == tag_exif_ifd && (type == type_long || type == 13)) {
      tags.exif_ifd = u32(entry, 8, t.big);
    }
  }
}

// "2019:12:24 23:48:46" as the camera's local time.
int64_t exif_time(const QString& text) {
  if (text.size() < 19) return 0;
  auto part = [&](int at, int n) { return text.mid(at, n).toInt(); };
  if (text[4] != u':' || text[7] != u':' || text[13] != u':' || text[16] != u':') return 0;
  return local_seconds(part(0, 4), part(5, 2), part(8, 2), part(11, 2), part(14, 2), part(17, 2));
}

// "Xiaomi" and "Mi A3" give "Xiaomi Mi A3"; "Canon" and "Canon EOS 5D" give "Canon EOS 5D";
// "NIKON CORPORATION" and "NIKON D750" give "NIKON D750".
QString camera_name(const QString& make, const QString& model) {
  const QString brand = make.section(u' ', 0, 0);
  if (model.isEmpty()) return brand;
  if (brand.isEmpty() || model.startsWith(brand, Qt::CaseInsensitive)) return model;
  return brand + u' ' + model;
}

}  // namespace

void read_tiff(content_reader_i& file, uint64_t base, content_meta_s& meta) {
  const QByteArray header = file.read(base, 8);
  if (header.size() < 8 || (!header.startsWith("II") && !header.startsWith("MM"))) return;
  tiff_s t{file, base, header[0] == 'M'};
  tags_s tags;
  read_ifd(t, u32(header, 4, t.big), tags, false);
  if (tags.exif_ifd) read_ifd(t, tags.exif_ifd, tags, true);
  for (const QString* text : {&tags.original, &tags.digitized, &tags.date_time})
    if ((meta.captured = exif_time(*text)) != 0) break;
  meta.camera = camera_name(clean_text(tags.make), clean_text(tags.model));
}

// The segments before the picture data, up to the first APP1 that holds EXIF.
void read_jpeg(content_reader_i& file, content_meta_s& meta) {
  constexpr int max_segments = 64;
  uint64_t at = 2;
  for (int n = 0; n < max_segments; ++n) {
    const QByteArray marker = file.read(at, 4);
    if (marker.size() < 4 || uint8_t(marker[0]) != 0xFF) return;
    const uint8_t kind = uint8_t(marker[1]);
    if (kind == 0xDA || kind == 0xD9) return;  // the picture data begins: no EXIF came first
    const uint16_t length = u16(marker, 2, true);
    if (length < 2) return;
    if (kind == 0xE1) {
      const QByteArray segment = file.read(at + 4, length - 2u);
      if (segment.startsWith(QByteArray("Exif\0\0", 6))) {
        memory_reader_c exif(segment.mid(6));
        read_tiff(exif, 0, meta);
        return;
      }
    }
    at += 2u + length;
  }
}

}  // namespace content
