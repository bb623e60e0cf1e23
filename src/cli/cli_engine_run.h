#pragma once
#include <QString>

#include "devices/volume_item.h"
#include "engines/recovery_base_c.h"
#include "results/scan_session.h"

struct cli_args_s;

// A scan of the volume a command line names, through the scan session the window uses too. Its
// engine keeps the volume open for writing files out; going, it cancels what still runs.
struct cli_scan_s {
  volume_item_s volume;
  scan_session_c session;
  recovery_base_c* engine = nullptr;  // the session's
  bool deep = false;
  bool continuing = false;    // the deep scan goes on from a scan file's records
  bool rows_printed = false;  // the rows went out while the scan ran
  ~cli_scan_s();
};

// Finds the volume (attaching an image it names) and opens the session with the engine for its
// file system (or the deep scan's). 0, or the exit code after the error has been printed.
int cli_find_volume(const QString& argument, bool deep, cli_scan_s* scan);
// Deep scans: keeps the scan file `save_scan` up to date while the scan runs (every 60 s and at
// its end) and, with `continue_from`, goes on from where that scan file's scan stopped, on the
// volume it names, which must be the one scanned. 0, or the exit code after the error was printed.
int cli_prepare_deep(const QString& command, cli_scan_s* scan, const QString& save_scan,
                     const QString& continue_from);
// Runs the session's scan; Ctrl-C stops it as the window's stop button does. Progress goes to
// stderr (see cli_args_s). With `print_rows`, the rows of an engine that reports them as it finds
// them are printed then (and rows_printed set). 0, or, when the scan did not run to its end, the
// exit code after its reason has been printed: what it found before is there to list.
int cli_run_scan(const QString& argument, const cli_args_s& args, cli_scan_s* scan, bool print_rows = false);
