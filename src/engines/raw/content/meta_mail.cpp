// E-mail: the subject and the date of its header, encoded words decoded.
#include <QDateTime>
#include <QStringDecoder>

#include "engines/raw/content/content_reader.h"
#include "engines/raw/content/meta_parsers.h"

namespace content {
namespace {

// "=?charset?B?...?=" and "=?charset?Q?...?=" words; a charset Qt does not know reads as Latin-1.
QString decode_words(const QByteArray& value) {
  QString out;
  qsizetype at = 0;
  bool last_was_word = false;
  while (at < value.size()) {
    const qsizetype start = value.indexOf("=?", at);
    const qsizetype q1 = start < 0 ? -1 : value.indexOf('?', start + 2);
    const qsizetype q2 = q1 < 0 ? -1 : value.indexOf('?', q1 + 1);
    const qsizetype end = q2 < 0 ? -1 : value.indexOf("?=", q2 + 1);
    // When no complete "=?...?...?...?=" word is left, or the encoding is not a single character
    // between the second and third question marks, everything from here on is taken as plain text
    // and parsing ends.
    if (end < 0 || q2 != q1 + 2) {
      out += guess_text(value.mid(at));
      break;
    }
    const QByteArray between = value.mid(at, start - at);
    // White space between two encoded words is dropped.
    if (!(last_was_word && between.trimmed().isEmpty())) out += guess_text(between);
    // A charset such as "utf-8*en" keeps only the part before the asterisk, dropping the language.
    const QByteArray charset = value.mid(start + 2, q1 - start - 2).split('*').first();
    // Any encoding letter other than B is decoded as Q.
    const char kind = char(std::toupper(uint8_t(value[q1 + 1])));
    QByteArray text = value.mid(q2 + 1, end - q2 - 1);
    if (kind == 'B') {
      text = QByteArray::fromBase64(text);
    } else {
      // In Q words an underscore stands for a space and "=XX" for a hex byte, so "Caf=C3=A9_bar"
      // with utf-8 reads "Café bar".
      text.replace('_', ' ');
      text = QByteArray::fromPercentEncoding(text, '=');
    }
    QStringDecoder decoder(charset.constData());
    out += decoder.isValid() ? decoder.decode(text) : QString::fromLatin1(text);
    last_was_word = true;
    at = end + 2;
  }
  return out;
}

}  // namespace

void read_mail(content_reader_i& file, content_meta_s& meta) {
  // Only the first 64 KiB are read, and the header ends at whichever blank line comes first,
  // "\n\n" or "\r\n\r\n"; with neither, the whole read is taken as header.
  const QByteArray head = file.read(0, 64 * 1024);
  qsizetype stop = head.indexOf("\n\n");
  if (const qsizetype crlf = head.indexOf("\r\n\r\n"); crlf >= 0 && (stop < 0 || crlf < stop)) stop = crlf;
  const QList<QByteArray> lines = head.left(stop < 0 ? head.size() : stop).split('\n');
  QByteArray field;
  // Handles the field gathered so far; the title and the date are set only while still empty, so
  // the first Subject and the first valid Date win.
  auto take = [&] {
    const qsizetype colon = field.indexOf(':');
    const QByteArray name = field.left(colon).trimmed().toLower(), value = field.mid(colon + 1).trimmed();
    if (colon > 0 && name == "subject" && meta.title.isEmpty()) meta.title = decode_words(value);
    if (colon > 0 && name == "date" && !meta.modified) {
      const QDateTime sent = QDateTime::fromString(QString::fromLatin1(value).simplified(), Qt::RFC2822Date);
      if (sent.isValid()) meta.modified = sent.toSecsSinceEpoch();
    }
  };
  for (QByteArray line : lines) {
    if (line.endsWith('\r')) line.chop(1);
    if (!line.isEmpty() && (line[0] == ' ' || line[0] == '\t')) {
      field += ' ' + line.trimmed();  // a folded line continues the field
      continue;
    }
    // The first call sees an empty field with no colon and does nothing.
    take();
    field = line;
  }
  // The last field has no following line to flush it.
  take();
}

}  // namespace content
