#pragma once
#include <QList>
#include <QSet>
#include <QString>

#include "engines/scan_row.h"

class recovery_base_c;

// The rows of a finished scan of any engine, its root left out, ordered by path, then id.
QList<scan_row_s> scan_rows(const recovery_base_c& engine);

// The file rows to write: every file for `all`; else the rows whose ids are named, a folder's id
// meaning every file below it. Empty, with *error, when an id is not in the scan.
QList<scan_row_s> rows_to_write(const QList<scan_row_s>& rows, const QSet<uint64_t>& ids, bool all, QString* error);
