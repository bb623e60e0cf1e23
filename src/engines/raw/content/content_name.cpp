/*
 * Builds a carved file's name and date from its metadata. content_name prefers the title, joined
 * with the artist when there is one, and otherwise uses the capture time and camera. short_safe
 * then replaces refused characters, cuts to max_name_length without splitting a surrogate pair,
 * and trims dots and spaces at both ends.
 */
#include "engines/raw/content/content_name.h"

#include <QDateTime>

namespace {

QString short_safe(QString text) {
  static const QString refused = QStringLiteral("/\\:*?\"<>|");
  for (QChar& c : text)
    if (refused.contains(c) || c.unicode() < 0x20 || c.unicode() == 0x7F) c = u'_';
  if (text.size() > max_name_length) {
    text.truncate(max_name_length);
    if (text.back().isHighSurrogate()) text.chop(1);
  }
  while (text.startsWith(u'.') || text.startsWith(u' ')) text.remove(0, 1);
  while (text.endsWith(u'.') || text.endsWith(u' ')) text.chop(1);
  return text;
}

}  // namespace

QString content_name(const content_meta_s& meta) {
  if (!meta.title.isEmpty())
    return short_safe(meta.artist.isEmpty() ? meta.title : meta.artist + QStringLiteral(" - ") + meta.title);
  // A captured value of 0 means unknown, so no name is made from time.
  if (!meta.captured) return {};
  const QString when =
      QDateTime::fromSecsSinceEpoch(meta.captured).toString(QStringLiteral("yyyy-MM-dd HH-mm-ss"));
  return short_safe(meta.camera.isEmpty() ? when : when + u' ' + meta.camera);
}

int64_t content_date(const content_meta_s& meta) {
  return meta.captured ? meta.captured : meta.modified ? meta.modified : meta.created;
}

QString name_with_suffix(const QString& name, const QString& suffix) {
  const qsizetype dot = name.lastIndexOf(u'.');
  // A dot at index 0, or more than seven characters after the dot, counts as no extension. For
  // "a.jpg" the dot is at 1 and 5 - 1 = 4 ≤ 8.
  const bool has_extension = dot > 0 && name.size() - dot <= 8;
  return has_extension ? name.left(dot) + suffix + name.mid(dot) : name + suffix;
}
