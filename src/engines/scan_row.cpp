#include "engines/scan_row.h"

QString shown_path(const scan_row_s& row) { return row.path.isEmpty() ? "?/" + row.name : row.path; }

QString extension_of(const QString& name) {
  const qsizetype dot = name.lastIndexOf(u'.');
  return dot > 0 ? name.mid(dot + 1).toLower() : QString();
}
