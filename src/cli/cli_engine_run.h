#pragma once
#include <QString>
#include <memory>

#include "devices/volume_item.h"
#include "engines/recovery_base_c.h"

// A finished scan of the volume a command line names. Keeps the drive table open for writing
// files out, and closes it when it goes.
struct cli_scan_s {
  volume_item_s volume;
  std::unique_ptr<recovery_base_c> engine;
  ~cli_scan_s();
};

// Finds the volume (attaching an image it names) and the engine for its file system (or the
// signature engine for a deep scan). 0, or the exit code after the error has been printed.
int cli_find_volume(const QString& argument, bool deep, cli_scan_s* scan);
// Drives the engine as the scan page does: reset, set_volume, start, poll, finished. Progress goes
// to stderr when it is a terminal. 0, or, when the scan did not run to its end, the exit code
// after its reason has been printed: what it found before is there to list.
int cli_run_scan(const QString& argument, cli_scan_s* scan);
