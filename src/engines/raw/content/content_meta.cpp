/*
 * Sends a carved file to the metadata reader for its type and tidies the texts it returns; it also
 * holds the byte, text and date helpers the readers share. read_content_meta picks one reader by
 * exact type name, and that reader fills content_meta_s in place. has_content_meta lists the same
 * types as this dispatch.
 */
#include "engines/raw/content/content_meta.h"

#include <QDateTime>
#include <QStringDecoder>
#include <QStringList>

#include "engines/raw/content/content_reader.h"
#include "engines/raw/content/meta_parsers.h"

namespace content {

uint16_t u16(const QByteArray& b, qint64 at, bool big) {
  // A negative or out-of-range offset yields 0 rather than a failure, so callers must check sizes
  // themselves.
  if (at < 0 || at + 2 > b.size()) return 0;
  const auto* p = reinterpret_cast<const uint8_t*>(b.constData() + at);
  return big ? static_cast<uint16_t>(p[0] << 8 | p[1]) : static_cast<uint16_t>(p[1] << 8 | p[0]);
}

uint32_t u32(const QByteArray& b, qint64 at, bool big) {
  if (at < 0 || at + 4 > b.size()) return 0;
  // Bytes 12 34 56 78 give 0x12345678 big-endian and 0x78563412 little-endian.
  const uint32_t hi = u16(b, at, big), lo = u16(b, at + 2, big);
  return big ? hi << 16 | lo : lo << 16 | hi;
}

uint64_t u64(const QByteArray& b, qint64 at, bool big) {
  if (at < 0 || at + 8 > b.size()) return 0;
  const uint64_t first = u32(b, at, big), second = u32(b, at + 4, big);
  return big ? first << 32 | second : second << 32 | first;
}

QString clean_text(const QString& text) {
  QString out;
  out.reserve(text.size());
  bool space = false, meaningful = false;
  for (const QChar c : text) {
    // Runs of spaces, control and format characters become one space. Leading ones are dropped
    // because space is set only once out has text, and trailing ones are never written: "  a\t\tb
    // " gives "a b".
    if (c.isSpace() || c.category() == QChar::Other_Control || c.category() == QChar::Other_Format) {
      space = !out.isEmpty();
      continue;
    }
    if (space) out += u' ';
    space = false;
    out += c;
    meaningful = meaningful || c.isLetterOrNumber();
  }
  // Text with no letter or digit, such as "---", becomes empty.
  return meaningful ? out : QString();
}

QString guess_text(const QByteArray& bytes) {
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString text = utf8.decode(bytes);
  // Any invalid UTF-8 makes the whole byte string decode as Latin-1.
  return utf8.hasError() ? QString::fromLatin1(bytes) : text;
}

int64_t local_seconds(int year, int month, int day, int hour, int minute, int second) {
  // Years outside 1971 to 2200, or impossible dates such as February 30, give 0, which callers
  // read as unknown; valid ones are taken as local time.
  if (year < 1971 || year > 2200) return 0;
  const QDate date(year, month, day);
  const QTime time(hour, minute, second);
  if (!date.isValid() || !time.isValid()) return 0;
  return QDateTime(date, time).toSecsSinceEpoch();
}

}  // namespace content

namespace {

const QStringList tiff_types{"tif", "cr2", "nef", "arw", "dng", "orf", "rw2"};
const QStringList media_types{"mp4", "mov", "m4a", "3gp", "heic", "avif"};
const QStringList zip_documents{"docx", "xlsx", "pptx", "odt", "ods", "odp", "odg", "epub"};
const QStringList other_types{"jpg", "mp3", "flac", "ogg", "pdf", "eml"};

}  // namespace

bool has_content_meta(const QByteArray& extension) {
  // Compared exactly and case-sensitively, so "JPG" matches no type.
  const QString type = QString::fromLatin1(extension);
  return tiff_types.contains(type) || media_types.contains(type) || zip_documents.contains(type) ||
         other_types.contains(type);
}

content_meta_s read_content_meta(const QByteArray& extension, content_reader_i& file) {
  using namespace content;
  content_meta_s meta;
  const QString type = QString::fromLatin1(extension);
  if (type == QLatin1String("jpg"))
    read_jpeg(file, meta);
  else if (tiff_types.contains(type))
    read_tiff(file, 0, meta);
  else if (type == QLatin1String("mp3"))
    read_id3(file, meta);
  else if (type == QLatin1String("flac"))
    read_flac(file, meta);
  else if (type == QLatin1String("ogg"))
    read_ogg(file, meta);
  else if (media_types.contains(type))
    read_iso_media(file, meta);
  else if (type == QLatin1String("pdf"))
    read_pdf(file, meta);
  else if (zip_documents.contains(type))
    read_zip_document(file, meta);
  else if (type == QLatin1String("eml"))
    read_mail(file, meta);
  // Cleaning happens after every reader, so readers may store raw text.
  meta.title = clean_text(meta.title);
  meta.artist = clean_text(meta.artist);
  meta.camera = clean_text(meta.camera);
  return meta;
}
