/*
 * Turns a scan row's fields into display text: the path it is shown under, a file name's
 * extension, and the word for where a carved file's name came from.
 */
#include "engines/scan_row.h"

QString shown_path(const scan_row_s& row) { return row.path.isEmpty() ? "?/" + row.name : row.path; }

QString extension_of(const QString& name) {
  const qsizetype dot = name.lastIndexOf(u'.');
  // Only the text after the last dot counts, and a leading dot gives no extension: "a.TAR.GZ"
  // gives "gz", ".profile" gives an empty string.
  return dot > 0 ? name.mid(dot + 1).toLower() : QString();
}

QString name_source_text(name_source_e source) {
  switch (source) {
    case name_source_e::number:
      return QStringLiteral("number");
    case name_source_e::metadata:
      return QStringLiteral("metadata");
    case name_source_e::record:
      return QStringLiteral("record");
    default:
      return {};
  }
}
