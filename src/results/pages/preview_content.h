#pragma once
#include <QByteArray>
#include <QImage>
#include <QString>

class QPainter;
class QRect;

// What the preview area shows of one file, decoded once when the file was written out: a
// picture, or text (the file's own text, else a hex dump of its first bytes).
struct preview_content_s {
  QImage image;
  QString text;

  bool empty() const { return image.isNull() && text.isEmpty(); }

  static constexpr int text_bytes = 8192;  // read of a file shown as text
  static constexpr int dump_bytes = 512;   // shown of a file that is not text

  // Reads the copy at `path`; `name` (the found file's name) says whether it is a picture.
  static preview_content_s read(const QString& path, const QString& name);
  static bool is_image_name(const QString& name);
  // The text of a file's first bytes: UTF-16LE or UTF-8 after a byte-order mark, UTF-8, or
  // Latin-1 when nearly all of it is printable; else a hex dump. Text ends at its first NUL.
  static QString text_of(const QByteArray& bytes);
  static QString hex_dump(const QByteArray& bytes);

  // Draws into the preview frame: a picture scaled to its height (never wider than the frame),
  // centred; text wrapped at any character and cut at the frame.
  void paint(QPainter& painter, const QRect& frame) const;
};
