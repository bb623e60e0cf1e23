/*
 * Decodes the copy of a recovered file for the preview. It is read as a picture when the name says
 * so and Qt can read it. Otherwise it is read as text, or as a hex dump when the bytes do not read
 * as text. paint draws only the picture, centred and fitted to the frame.
 */
#include "results/pages/preview_content.h"

#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QStringDecoder>

namespace {
// Decoded pictures are kept at most this high: the preview area is far smaller.
constexpr int kept_height = 1024;

QString until_nul(const QString& text) {
  const qsizetype nul = text.indexOf(QChar(0));
  return nul < 0 ? text : text.left(nul);
}

bool printable(uchar c) {
  return c == '\t' || c == '\n' || c == '\r' || c == '\f' || (c >= 0x20 && c != 0x7f);
}
}  // namespace

bool preview_content_s::is_image_name(const QString& name) {
  static const char* const suffixes[] = {".bmp", ".gif", ".jpg", "jpeg", ".png", ".pbm",
                                         ".pgm", ".ppm", "tiff", ".xbm", ".xpm"};
  // Only the last four characters are compared, so ".jpeg" and ".tiff" names are matched as "jpeg"
  // and "tiff".
  const QString suffix = name.right(4).toLower();
  for (const char* s : suffixes)
    if (suffix == QLatin1String(s)) return true;
  return false;
}

QString preview_content_s::hex_dump(const QByteArray& bytes) {
  QString dump;
  for (qsizetype line = 0; line < bytes.size(); line += 16) {
    const QByteArray part = bytes.mid(line, 16);
    QString ascii;
    for (char c : part) ascii += (uchar(c) >= 0x20 && uchar(c) < 0x7f) ? QChar(c) : QChar('.');
    // Each line holds an 8-digit hex offset, then 16 bytes as hex padded to 48 columns so a short
    // last line stays aligned. Last come the bytes as ASCII, with "." for anything outside 0x20 to
    // 0x7e.
    dump += QString::asprintf("%08llx  ", (unsigned long long)line) +
            QString::fromLatin1(part.toHex(' ')).leftJustified(48) + "  " + ascii + '\n';
  }
  return dump;
}

QString preview_content_s::text_of(const QByteArray& bytes) {
  return decoded_text(bytes).value_or(hex_dump(bytes.left(dump_bytes)));
}

std::optional<QString> preview_content_s::decoded_text(const QByteArray& bytes) {
  // FF FE starts UTF-16LE. At least 3 bytes are needed, and the text ends at its first NUL
  // character.
  if (bytes.size() >= 3 && uchar(bytes[0]) == 0xFF && uchar(bytes[1]) == 0xFE) {
    QStringDecoder decode(QStringDecoder::Utf16LE);
    return until_nul(decode(bytes.mid(2)));
  }
  if (bytes.size() >= 4 && bytes.startsWith("\xEF\xBB\xBF")) {
    QStringDecoder decode(QStringDecoder::Utf8);
    return until_nul(decode(bytes.mid(3)));
  }
  const qsizetype nul = bytes.indexOf('\0');
  const QByteArray text = nul < 0 ? bytes : bytes.left(nul);
  // A NUL early in the file, or control bytes, mean data rather than text.
  const bool nul_early = nul >= 0 && nul < bytes.size() - 1;
  qsizetype unprintable = 0;
  for (char c : text) unprintable += printable(uchar(c)) ? 0 : 1;
  if (!nul_early && !text.isEmpty() && unprintable == 0) {
    QStringDecoder decode(QStringDecoder::Utf8);
    QString utf8 = decode(text);
    // A multi-byte character cut at the end of the read is not an error of the file.
    if (!decode.hasError()) return utf8;
    const int high = int(std::count_if(text.begin(), text.end(), [](char c) { return uchar(c) >= 0x80; }));
    // Invalid UTF-8 still reads as Latin-1 when fewer than a tenth of the bytes are high: 5 of 100
    // pass, but 10 of 100 do not.
    if (high * 10 < text.size()) return QString::fromLatin1(text);
  }
  return std::nullopt;
}

preview_content_s preview_content_s::read(const QString& path, const QString& name) {
  preview_content_s content;
  if (is_image_name(name)) {
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (size.height() > kept_height)
      reader.setScaledSize(size.scaled(QSize(size.width(), kept_height), Qt::KeepAspectRatio));
    content.image = reader.read();
    // A picture name that Qt cannot decode falls through to the text path.
    if (!content.image.isNull()) return content;
  }
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return content;
  const QByteArray bytes = file.read(text_bytes);
  const std::optional<QString> text = decoded_text(bytes);
  content.text = text.value_or(hex_dump(bytes.left(dump_bytes)));
  content.dump = !text;
  return content;
}

void preview_content_s::paint(QPainter& painter, const QRect& frame) const {
  if (!image.isNull() && image.height() > 0) {
    const int h = frame.height() - 10;
    int w = int(qint64(h) * image.width() / image.height());
    QSize size(w, h);
    // The picture gets the frame's height less 10. Example: a 1000 × 500 picture in a 400 × 210
    // frame comes out 400 × 200, which is wider than 390, so it is scaled to 390 × 195 and
    // centred.
    if (w > frame.width() - 10) size = QSize(w, h).scaled(frame.width() - 10, h, Qt::KeepAspectRatio);
    const QRect target(frame.x() + (frame.width() - size.width()) / 2, frame.y() + 5, size.width(),
                       size.height());
    painter.drawImage(target, image);
  }
}
