// Office Open XML and OpenDocument files: the title and dates of their property part
// (docProps/core.xml, meta.xml), found through the archive's central directory.
#include <zlib.h>

#include <QDateTime>

#include "engines/raw/content/content_reader.h"
#include "engines/raw/content/meta_parsers.h"

namespace content {
namespace {

// Caps on the central directory read and on a part's packed and unpacked bytes.
constexpr uint32_t max_directory = 1 << 20;
constexpr uint32_t max_part = 256 * 1024;

// A raw deflate stream, inflated up to max_part bytes.
QByteArray inflate_raw(const QByteArray& in) {
  z_stream z{};
  // Negative window bits select raw deflate with no zlib header, the form ZIP entries use.
  if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return {};
  QByteArray out(max_part, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
  z.avail_in = static_cast<uInt>(in.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = max_part;
  // One call with all the input; Z_BUF_ERROR (output full at max_part, or input cut short) still
  // keeps what was inflated.
  const int result = inflate(&z, Z_FINISH);
  const uLong made = z.total_out;
  inflateEnd(&z);
  if (result != Z_STREAM_END && result != Z_BUF_ERROR && result != Z_OK) return {};
  out.truncate(static_cast<qsizetype>(made));
  return out;
}

// The named part's bytes, stored or deflated.
QByteArray zip_part(content_reader_i& file, const QList<QByteArray>& names) {
  const uint64_t size = file.size();
  // 22 bytes of end record plus the longest possible archive comment, 65535 bytes.
  const uint32_t tail_size = static_cast<uint32_t>(std::min<uint64_t>(size, 65557));
  const QByteArray tail = file.read(size - tail_size, tail_size);
  const qsizetype end = tail.lastIndexOf("PK\x05\x06");
  if (end < 0) return {};
  // The end record holds the directory's size at offset 12 and its start at 16.
  const uint32_t directory_size = std::min(u32(tail, end + 12, false), max_directory);
  const QByteArray directory = file.read(u32(tail, end + 16, false), directory_size);
  for (qsizetype at = 0; at + 46 <= directory.size() && directory.mid(at, 4) == "PK\x01\x02";) {
    const uint16_t name_length = u16(directory, at + 28, false);
    const QByteArray name = directory.mid(at + 46, name_length);
    // The first entry in directory order whose name is in `names` is taken.
    if (names.contains(name)) {
      const uint16_t method = u16(directory, at + 10, false);
      const uint32_t packed = std::min(u32(directory, at + 20, false), max_part);
      const uint32_t local = u32(directory, at + 42, false);
      const QByteArray header = file.read(local, 30);
      if (header.size() < 30 || !header.startsWith("PK\x03\x04")) return {};
      const QByteArray data =
          file.read(local + 30u + u16(header, 26, false) + u16(header, 28, false), packed);
      // Method 0 is stored, 8 is deflated; any other gives nothing.
      return method == 0 ? data : method == 8 ? inflate_raw(data) : QByteArray();
    }
    // The next entry follows the 46 fixed bytes, the name, the extra field and the comment.
    at += 46 + name_length + u16(directory, at + 30, false) + u16(directory, at + 32, false);
  }
  return {};
}

QString xml_unescape(QString text) {
  static const QList<std::pair<QString, QString>> entities{
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}};
  // "&amp;" is undone last, so "&amp;lt;" ends as "&lt;", not "<".
  for (const auto& [from, to] : entities) text.replace(from, to);
  for (qsizetype at = text.indexOf(QLatin1String("&#")); at >= 0;
       at = text.indexOf(QLatin1String("&#"), at + 1)) {
    const qsizetype semi = text.indexOf(u';', at);
    if (semi < 0 || semi - at > 10) continue;
    const QString code = text.mid(at + 2, semi - at - 2);
    bool ok = false;
    const uint value = code.startsWith(u'x') ? code.mid(1).toUInt(&ok, 16) : code.toUInt(&ok);
    if (!ok || value == 0 || value > 0x10FFFF) continue;
    // Searching on from at + 1 skips the character just written.
    text.replace(at, semi - at + 1, QString::fromUcs4(reinterpret_cast<const char32_t*>(&value), 1));
  }
  return text.replace(QLatin1String("&amp;"), QLatin1String("&"));
}

// The text of the first element named `tag` (with its namespace prefix), without markup.
QString element_text(const QString& xml, const QString& tag) {
  for (qsizetype at = xml.indexOf(u'<' + tag); at >= 0; at = xml.indexOf(u'<' + tag, at + 1)) {
    const qsizetype next = at + 1 + tag.size();
    const QChar after = next < xml.size() ? xml[next] : QChar();
    // "<dc:titleX" is not "<dc:title".
    if (after != u'>' && after != u' ' && after != u'/') continue;
    const qsizetype open = xml.indexOf(u'>', at);
    // A self-closing element has no text.
    if (open < 0 || xml[open - 1] == u'/') return {};
    const qsizetype close = xml.indexOf(QStringLiteral("</") + tag, open);
    if (close < 0) return {};
    return xml_unescape(xml.mid(open + 1, close - open - 1));
  }
  return {};
}

// "2020-01-31T10:00:00Z", with or without a zone or a fraction (without a zone: local time).
int64_t iso_date(QString text) {
  text = text.trimmed();
  // The fraction is cut out before parsing: "2020-01-31T10:00:00.123Z" becomes
  // "2020-01-31T10:00:00Z".
  const qsizetype dot = text.indexOf(u'.');
  if (dot > 0) {
    qsizetype end = dot + 1;
    while (end < text.size() && text[end].isDigit()) ++end;
    text.remove(dot, end - dot);
  }
  const QDateTime at = QDateTime::fromString(text, Qt::ISODate);
  return at.isValid() && at.date().year() > 1970 ? at.toSecsSinceEpoch() : 0;
}

}  // namespace

void read_zip_document(content_reader_i& file, content_meta_s& meta) {
  const QByteArray part = zip_part(file, {"docProps/core.xml", "meta.xml"});
  if (part.isEmpty()) return;
  const QString xml = QString::fromUtf8(part);
  meta.title = element_text(xml, QStringLiteral("dc:title"));
  meta.modified = iso_date(element_text(xml, QStringLiteral("dcterms:modified")));
  // OpenDocument's meta.xml uses dc:date and meta:creation-date in place of the dcterms elements.
  if (!meta.modified) meta.modified = iso_date(element_text(xml, QStringLiteral("dc:date")));
  meta.created = iso_date(element_text(xml, QStringLiteral("dcterms:created")));
  if (!meta.created) meta.created = iso_date(element_text(xml, QStringLiteral("meta:creation-date")));
}

}  // namespace content
