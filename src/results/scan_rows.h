#pragma once
#include <QList>
#include <QSet>
#include <QString>
#include <functional>

#include "engines/scan_row.h"

class recovery_base_c;

// The rows of a finished scan of any engine, its root left out, ordered by path, then id.
QList<scan_row_s> scan_rows(const recovery_base_c& engine);
// Hands every row of a finished scan to `visit`: one at a time, in the engine's own order, when
// it can list them so (nothing collected); else in scan_rows order.
void for_each_scan_row(const recovery_base_c& engine, const std::function<void(const scan_row_s&)>& visit);

// The file rows to write: every file for `all`; else the rows whose ids are named, a folder's id
// meaning every file below it. Empty, with *error, when an id is not in the scan.
QList<scan_row_s> rows_to_write(const QList<scan_row_s>& rows, const QSet<uint64_t>& ids, bool all,
                                QString* error);
