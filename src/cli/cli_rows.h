#pragma once
#include <QJsonObject>
#include <QList>
#include <QString>
#include <functional>

#include "engines/scan_row.h"
#include "results/scan_filter.h"

class recovery_base_c;
struct volume_item_s;

// Prints a found item as one `--json` line.
void cli_print_scan_row(const scan_row_s& row);

// The files of `rows` that pass `filter` (every file for an empty one), in row order.
QList<scan_row_s> cli_filtered_files(const QList<scan_row_s>& rows, const scan_filter_s& filter);

// False, after printing why, when `out` may not be written by a command reading `volume` (see
// output_refusal): the volume itself, the command's other outputs (`others`), or, unless `force`,
// a place on the volume, where writing can overwrite the very files being recovered.
bool cli_output_allowed(const QString& command, const QString& out, const volume_item_s& volume,
                        const QStringList& others = {}, bool force = false);
// The same for every output of one command (empty names left out, one name given twice is one
// output): none may be another.
bool cli_outputs_allowed(const QString& command, const volume_item_s& volume, QStringList outputs,
                         bool force);

// Writes each row's file under `out` through the recovery writer, printing one line (or JSON
// object) per file written and the reason for each file not written; the folders it makes get
// the times of their rows among `folder_rows`. 0 when every file was written, else the exit code.
int cli_write_rows(recovery_base_c& engine, const QList<scan_row_s>& rows, const QString& out, bool json,
                   const QList<scan_row_s>& folder_rows = {});
// The same for rows handed over one at a time by `rows` (which calls its argument per row), so
// none need be kept.
using cli_row_source = std::function<void(const std::function<void(const scan_row_s&)>&)>;
int cli_write_rows(recovery_base_c& engine, const cli_row_source& rows, const QString& out, bool json,
                   const QList<scan_row_s>& folder_rows = {});
