#pragma once
#include <QString>

#include "devices/drive_item.h"
#include "devices/volume_item.h"

struct cli_args_s;

// What a table repair is given: DRIVE --yes [--backup FILE] [--replace-valid].
struct cli_repair_args_s {
  QString drive_name, backup;
  bool replace_valid = false;
  drive_item_s drive;
  volume_item_s volume;  // when the repair is given a VOLUME: it, and `drive` the drive it lies on
};

// Reads the repair's arguments (`--replace-valid` only where `takes_replace_valid`), finds the
// drive (or, with `volume_argument`, the volume and its drive) and checks that the backup file is neither the
// drive nor on it. `writes` says what the repair rewrites, for the confirmation it asks for. 0, or the exit
// code after the error was printed.
int cli_repair_args(const QString& command, const cli_args_s& args, const QString& writes,
                    bool takes_replace_valid, cli_repair_args_s* out, bool volume_argument = false);
