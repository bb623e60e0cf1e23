#pragma once
#include <QString>
#include <QStringList>
#include <cstdint>

#include "engines/scan_row.h"

// The name a carved file is listed and written under when something better than its number is
// known: a leftover file-system record's name and folders, or a name from its metadata.
struct carved_name_s {
  QString name;         // with its extension
  QStringList folders;  // below the type folder (a record's folders, from the top)
  name_source_e source = name_source_e::number;
  int64_t modified = 0, created = 0;  // seconds since 1970, 0 = unknown
};
