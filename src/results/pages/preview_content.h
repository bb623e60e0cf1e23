#pragma once
#include <QByteArray>
#include <QImage>
#include <QString>
#include <optional>

class QPainter;
class QRect;

// What the preview area shows of one file, decoded once when the file was written out: a
// picture, or text (the file's own text, else a hex dump of its first bytes).
struct preview_content_s {
  QImage image;
  QString text;
  bool dump = false;  // `text` is a hex dump: shown in a fixed-width type, lines kept whole

  bool empty() const { return image.isNull() && text.isEmpty(); }

  static constexpr int text_bytes = 8192;  // read of a file shown as text
  static constexpr int dump_bytes = 512;   // shown of a file that is not text

  // Reads the copy at `path`; `name` (the found file's name) says whether it is a picture.
  static preview_content_s read(const QString& path, const QString& name);
  static bool is_image_name(const QString& name);
  // The text of a file's first bytes: UTF-16LE or UTF-8 after a byte-order mark, UTF-8, or
  // Latin-1 when nearly all of it is printable; else a hex dump. Text ends at its first NUL.
  static QString text_of(const QByteArray& bytes);
  // The same without the hex dump: nothing when the bytes are not text.
  static std::optional<QString> decoded_text(const QByteArray& bytes);
  static QString hex_dump(const QByteArray& bytes);

  // Draws the picture into the preview frame, scaled to its height (never wider than the frame),
  // centred. (Text is shown by the preview pane's own text view, which scrolls.)
  void paint(QPainter& painter, const QRect& frame) const;
};
