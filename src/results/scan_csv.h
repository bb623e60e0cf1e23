#pragma once
#include <QByteArray>
#include <QList>
#include <QString>

#include "engines/scan_row.h"
#include "results/scan_table.h"

// A list of found files as CSV, for picking later or handing on: a header line, then one line
// per row with path, size, modified, created, condition and id, and for carved files (a deep
// scan's) where the name came from ("record", "metadata", "number"). UTF-8, comma-separated, CRLF line
// ends; a field holding a comma, a quote or a control character is quoted, its quotes doubled, and
// one a spreadsheet would take for a formula (= + - @ tab CR first) begins with a quote mark. Dates are
// local time "yyyy-MM-dd HH:mm:ss", empty when unknown.
QByteArray scan_csv(const QList<scan_row_s>& rows);
QByteArray scan_csv(const scan_selection_s& rows);

// Writes scan_csv(rows) to `path`, replacing it only once the whole list is written. False, with
// the reason in *error, when it cannot be written.
bool write_scan_csv(const QList<scan_row_s>& rows, const QString& path, QString* error);
bool write_scan_csv(const scan_selection_s& rows, const QString& path, QString* error);
