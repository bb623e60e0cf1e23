// PDF document information: the title and the dates of the dictionary the trailer's /Info names,
// found through the cross-reference table, else in the first and last bytes of the file.
#include <QDateTime>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTimeZone>
#include <cctype>
#include <cstring>

#include "engines/raw/content/content_reader.h"
#include "engines/raw/content/meta_parsers.h"

namespace content {
namespace {

constexpr uint32_t window = 64 * 1024;

// A literal string "(...)" from `at` (its opening parenthesis), escapes undone.
QByteArray literal_string(const QByteArray& b, qsizetype at) {
  QByteArray out;
  int depth = 0;
  for (qsizetype i = at; i < b.size(); ++i) {
    const char c = b[i];
    if (c == '\\' && i + 1 < b.size()) {
      const char e = b[++i];
      static const char *const from = "nrtbf", *const to = "\n\r\t\b\f";
      if (const char* k = std::strchr(from, e); k && e) {
        out += to[k - from];
      } else if (e >= '0' && e <= '7') {
        int v = e - '0';
        for (int n = 0; n < 2 && i + 1 < b.size() && b[i + 1] >= '0' && b[i + 1] <= '7'; ++n)
          v = v * 8 + (b[++i] - '0');
        out += char(v);
      } else if (e != '\n' && e != '\r') {
        out += e;
      }
      continue;
    }
    if (c == '(' && depth++ == 0) continue;
    if (c == ')' && --depth == 0) break;
    out += c;
  }
  return out;
}

QByteArray hex_string(const QByteArray& b, qsizetype at) {
  const qsizetype end = b.indexOf('>', at);
  return QByteArray::fromHex(b.mid(at + 1, end < 0 ? -1 : end - at - 1));
}

// PDF text strings: UTF-16BE behind a byte-order mark, UTF-8 behind its mark, else PDFDocEncoding
// (taken as Latin-1, which it matches for letters).
QString text_string(const QByteArray& bytes) {
  if (bytes.startsWith("\xFE\xFF")) return QStringDecoder(QStringDecoder::Utf16BE).decode(bytes.mid(2));
  if (bytes.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(bytes.mid(3));
  return QString::fromLatin1(bytes);
}

// The string value of `key` in the dictionary text `dict`.
QByteArray string_value(const QByteArray& dict, const QByteArray& key) {
  for (qsizetype at = dict.indexOf(key); at >= 0; at = dict.indexOf(key, at + 1)) {
    qsizetype i = at + key.size();
    if (i < dict.size() && (std::isalnum(uint8_t(dict[i])))) continue;  // /TitleX
    while (i < dict.size() && std::isspace(uint8_t(dict[i]))) ++i;
    if (i < dict.size() && dict[i] == '(') return literal_string(dict, i);
    if (i < dict.size() && dict[i] == '<' && byte_at(dict, i + 1) != '<') return hex_string(dict, i);
  }
  return {};
}

// "D:YYYYMMDDHHmmSS+HH'mm'": with a zone, the moment it names; without one, local time.
int64_t pdf_date(const QByteArray& text) {
  static const QRegularExpression form(QStringLiteral(
      R"(^(?:D:)?(\d{4})(\d{2})?(\d{2})?(\d{2})?(\d{2})?(\d{2})?(?:([Zz+\-])(\d{2})?'?(\d{2})?)?)"));
  const auto m = form.match(QString::fromLatin1(text).trimmed());
  if (!m.hasMatch()) return 0;
  auto part = [&](int n, int fallback) { return m.captured(n).isEmpty() ? fallback : m.captured(n).toInt(); };
  const int64_t local = local_seconds(part(1, 0), part(2, 1), part(3, 1), part(4, 0), part(5, 0), part(6, 0));
  if (!local || m.captured(7).isEmpty()) return local;
  const QDateTime utc(QDate(part(1, 0), part(2, 1), part(3, 1)), QTime(part(4, 0), part(5, 0), part(6, 0)),
                      Qt::UTC);
  const int64_t offset = (part(8, 0) * 60 + part(9, 0)) * 60;
  const QString sign = m.captured(7);
  return utc.toSecsSinceEpoch() - (sign == u"-" ? -offset : sign == u"+" ? offset : 0);
}

// A decimal number after white space, moving `at` past it.
bool read_number(const QByteArray& b, qsizetype* at, uint64_t* value) {
  while (*at < b.size() && (b[*at] == ' ' || b[*at] == '\r' || b[*at] == '\n')) ++*at;
  const qsizetype start = *at;
  *value = 0;
  while (*at < b.size() && *at - start < 12 && std::isdigit(uint8_t(b[*at])))
    *value = *value * 10 + uint64_t(b[(*at)++] - '0');
  return *at > start;
}

// The object the trailer's "/Info N G R" names, by its entry in a classic cross-reference table.
QByteArray info_object_by_xref(content_reader_i& file, const QByteArray& tail, const QByteArray& info_ref) {
  static const QRegularExpression startxref(QStringLiteral(R"(startxref\s+(\d+))"));
  const auto found = startxref.match(QString::fromLatin1(tail));
  const QList<QByteArray> ref = info_ref.simplified().split(' ');
  if (!found.hasMatch() || ref.size() < 2) return {};
  const uint64_t number = ref[0].toULongLong();
  const QByteArray table = file.read(found.captured(1).toULongLong(), window);
  if (!table.startsWith("xref")) return {};
  // Subsections: a "first count" line, then count entries of 20 bytes each.
  qsizetype at = 4;
  for (int n = 0; n < 1024; ++n) {
    uint64_t first = 0, count = 0;
    if (!read_number(table, &at, &first) || !read_number(table, &at, &count)) break;
    while (at < table.size() && std::isspace(uint8_t(table[at]))) ++at;
    if (number >= first && number - first < count) {
      const qsizetype entry = at + qsizetype(number - first) * 20;
      if (entry + 20 > table.size()) return {};
      return file.read(table.mid(entry, 10).toULongLong(), 4096);
    }
    if (count > uint64_t(table.size())) break;
    at += qsizetype(count) * 20;
  }
  return {};
}

// The dictionary of "N G obj" in `text`, or empty.
QByteArray object_dictionary(const QByteArray& text, const QByteArray& info_ref) {
  const QByteArray head = info_ref.simplified().replace(" R", "") + " obj";
  qsizetype at = text.indexOf(head);
  while (at > 0 && std::isdigit(uint8_t(text[at - 1])))
    at = text.indexOf(head, at + 1);  // "11 0 obj" is not "1 0 obj"
  if (at < 0) return {};
  const qsizetype open = text.indexOf("<<", at), close = text.indexOf("endobj", at);
  return open < 0 ? QByteArray() : text.mid(open, close < 0 ? 4096 : close - open);
}

}  // namespace

void read_pdf(content_reader_i& file, content_meta_s& meta) {
  const uint64_t size = file.size();
  const QByteArray head = file.read(0, window);
  const QByteArray tail = size > window ? file.read(size - window, window) : head;
  static const QRegularExpression info(QStringLiteral(R"(/Info\s+(\d+\s+\d+\s+R))"));
  const auto m = info.match(QString::fromLatin1(tail));
  QByteArray dict;
  if (m.hasMatch()) {
    const QByteArray ref = m.captured(1).toLatin1();
    QByteArray object = info_object_by_xref(file, tail, ref);
    dict = object_dictionary(object.startsWith(ref.simplified().split(' ').value(0)) ? object : QByteArray(),
                             ref);
    if (dict.isEmpty()) dict = object_dictionary(tail, ref);
    if (dict.isEmpty()) dict = object_dictionary(head, ref);
  }
  if (dict.isEmpty()) return;
  meta.title = text_string(string_value(dict, "/Title"));
  meta.modified = pdf_date(string_value(dict, "/ModDate"));
  meta.created = pdf_date(string_value(dict, "/CreationDate"));
}

}  // namespace content
