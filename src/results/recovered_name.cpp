/*
 * Makes names from a scanned volume safe to create and claims files under them without replacing
 * anything: unsafe characters are replaced in place, an over-long name is cut in UTF-8 bytes while
 * a short extension is kept, and taken names are retried with " (n)" added before the extension.
 */
#include "results/recovered_name.h"

#include <cerrno>

namespace {

constexpr qsizetype max_name_bytes = 255;  // what Linux file systems take
constexpr qsizetype max_extension = 16;

// Surrogate halves are judged with their neighbours in the original name: a valid pair stays, a
// lone half becomes '_'.
bool is_unsafe(QChar c, QChar before, QChar after) {
  if (c == u'/' || c == u'\\' || c.unicode() < 0x20 || c.unicode() == 0x7F) return true;
  if (c.isHighSurrogate()) return !after.isLowSurrogate();
  if (c.isLowSurrogate()) return !before.isHighSurrogate();
  return false;
}

// Cuts `text` to at most `bytes` UTF-8 bytes without splitting a character.
QString cut_to_bytes(const QString& text, qsizetype bytes) {
  QString out;
  qsizetype used = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    // A surrogate pair is measured and copied as one unit, so no cut falls inside it.
    const qsizetype units = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
    const qsizetype size = text.mid(i, units).toUtf8().size();
    if (used + size > bytes) break;
    out += text.mid(i, units);
    used += size;
    i += units - 1;
  }
  return out;
}

// "a.txt" -> ("a", ".txt"); a leading dot or a long tail is no extension.
std::pair<QString, QString> split_extension(const QString& name) {
  const qsizetype dot = name.lastIndexOf(u'.');
  if (dot <= 0 || name.size() - dot > max_extension) return {name, QString()};
  return {name.left(dot), name.mid(dot)};
}

}  // namespace

QString safe_file_name(const QString& name) {
  QString out = name;
  for (qsizetype i = 0; i < out.size(); ++i) {
    const QChar before = i > 0 ? name[i - 1] : QChar(), after = i + 1 < name.size() ? name[i + 1] : QChar();
    if (is_unsafe(name[i], before, after)) out[i] = u'_';
  }
  // Only the stem is cut: a 300-byte stem with ".txt" keeps 251 bytes, giving 255 in all.
  if (out.toUtf8().size() > max_name_bytes) {
    const auto [stem, extension] = split_extension(out);
    out = cut_to_bytes(stem, max_name_bytes - extension.toUtf8().size()) + extension;
  }
  if (out.isEmpty() || out == QLatin1String(".") || out == QLatin1String("..")) out = QStringLiteral("_");
  return out;
}

QString numbered_name(const QString& name, int n) {
  if (n <= 1) return name;
  const auto [stem, extension] = split_extension(name);
  const QString suffix = QString(" (%1)").arg(n) + extension;
  return cut_to_bytes(stem, max_name_bytes - suffix.toUtf8().size()) + suffix;
}

int claim_unused_file(const platform::output_dir& dir, const QString& name, QString* chosen, int* error) {
  // Returns at the first descriptor or at any error but EEXIST; after 99999 taken names it gives
  // EEXIST itself.
  for (int n = 1; n < 100000; ++n) {
    *chosen = numbered_name(name, n);
    const int fd = dir.create_file(chosen->toStdString(), error);
    if (fd >= 0 || *error != EEXIST) return fd;
  }
  *error = EEXIST;
  return -1;
}
