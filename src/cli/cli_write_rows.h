#pragma once
#include <QList>
#include <QString>

#include "cli/cli_scan_rows.h"
#include "devices/volume_item.h"

class recovery_base_c;

// False, after printing why, when `out` lies on `volume`: writing there can overwrite the very
// files being recovered.
bool cli_output_folder_allowed(const QString& command, const QString& out, const volume_item_s& volume);

// Writes each row's file under `out`, in its folders (names made safe) and under a name not used
// before, printing one line (or JSON object) per file. 0 when every file was written, else the
// exit code.
int cli_write_rows(recovery_base_c& engine, const QList<scan_row_s>& rows, const QString& out, bool json);
