#include "engines/scan_row.h"

QString extension_of(const QString& name) {
  const qsizetype dot = name.lastIndexOf(u'.');
  return dot > 0 ? name.mid(dot + 1).toLower() : QString();
}
