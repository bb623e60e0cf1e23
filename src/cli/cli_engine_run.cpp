#include "cli/cli_engine_run.h"

#include <unistd.h>

#include <QFile>
#include <csignal>

#include "cli/cli_args.h"
#include "cli/cli_output.h"
#include "cli/cli_progress.h"
#include "cli/cli_rows.h"
#include "devices/device_argument.h"
#include "engines/disk/disk_access.h"
#include "engines/engine_factory.h"
#include "engines/raw/raw_recovery_c.h"
#include "engines/raw/scan_file.h"

namespace {

// An interrupt (Ctrl-C) or a termination stops the scan as the window's stop button does, so a
// deep scan still writes its scan file and can be continued.
volatile std::sig_atomic_t interrupted = 0;
void on_signal(int) { interrupted = 1; }

}  // namespace

cli_scan_s::~cli_scan_s() {
  engine.reset();
  disk_close_all();
}

int cli_find_volume(const QString& argument, bool deep, cli_scan_s* scan) {
  QString error;
  if (!volume_from_argument(argument, &scan->volume, &error)) {
    cli_error(error);
    return cli_failed;
  }
  const QString& file_system = scan->volume.file_system;
  scan->engine = make_engine(engine_kind_for(file_system, deep));
  if (!scan->engine) {
    cli_error(QString("%1: no engine reads its file system (%2); try --deep")
                  .arg(argument, file_system.isEmpty() ? QStringLiteral("unknown") : file_system));
    return cli_failed;
  }
  if (deep) {
    scan->deep = static_cast<raw_recovery_c*>(scan->engine.get());  // the factory's engine for deep scans
    raw_recovery_c::load_config();
  }
  return cli_ok;
}

int cli_prepare_deep(const QString& command, cli_scan_s* scan, const QString& save_scan,
                     const QString& continue_from) {
  raw_recovery_c& raw = *scan->deep;
  raw.reset();
  if (!continue_from.isEmpty()) {
    const QString device_path = raw.load_result(QFile::encodeName(continue_from));
    QString why = raw.load_error();
    if (!device_path.isEmpty() && device_path != scan->volume.volume_guid_path)
      why = QString("it was made on %1, not on %2")
                .arg(scan_file::printable(device_path.toLocal8Bit()), scan->volume.volume_guid_path);
    else if (!device_path.isEmpty() && raw.scan_info().finished)
      why = "its scan ran to the end of the volume already (list it with 'resume')";
    if (!why.isEmpty()) {
      cli_error(QString("%1: %2: cannot continue: %3").arg(command, continue_from, why));
      return cli_failed;
    }
    raw.set_continue(true);
    scan->continuing = true;
  }
  const QString autosave = save_scan.isEmpty() ? continue_from : save_scan;
  raw.set_autosave(QFile::encodeName(autosave));
  scan->scan_file = autosave;
  return cli_ok;
}

int cli_run_scan(const QString& argument, const cli_args_s& args, cli_scan_s* scan, bool print_rows) {
  disk_open_all();
  recovery_base_c& engine = *scan->engine;
  if (!scan->deep) engine.reset();  // a deep engine was reset when its scan file was prepared
  engine.set_volume(scan->volume);
  const bool on = args.progress > 0 || (args.progress < 0 && isatty(STDERR_FILENO));
  cli_progress_c progress(on, scan->volume.total_bytes);
  if (print_rows) {
    scan->rows_printed = engine.set_found_visitor([&progress](const scan_row_s& row) {
      progress.clear();
      cli_print_json(scan_row_json(row));
      std::fflush(stdout);
    });
    // Rows a continued scan had found before are printed first, so the listing is whole.
    if (scan->rows_printed && scan->continuing)
      engine.for_each_row([](const scan_row_s& row) { cli_print_json(scan_row_json(row)); });
  }
  interrupted = 0;
  std::signal(SIGINT, on_signal);
  std::signal(SIGTERM, on_signal);
  engine.start();
  bool stopped = false;
  while (!engine.wait(200)) {
    if (interrupted && !stopped) {
      engine.set_state(recovery_stop);
      stopped = true;
    }
    progress.update(engine.get_progress(), engine.get_found_count());
  }
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);
  progress.update(engine.get_progress(),
                  engine.get_found_count());  // a scan shorter than one poll shows once
  progress.clear();
  engine.set_found_visitor({});
  if (engine.failure().failed()) {
    cli_error(QString("%1: %2").arg(argument, engine.failure().reason));
    return cli_failed;
  }
  if (scan->deep && !scan->deep->autosave_error().isEmpty())
    cli_error(QString("%1: scan file not written: %2").arg(argument, scan->deep->autosave_error()));
  if (stopped) {
    QString text =
        QString("%1: scan stopped at %2%").arg(argument).arg(engine.get_progress() * 100.0, 0, 'f', 1);
    if (!scan->scan_file.isEmpty() && scan->deep->autosave_error().isEmpty())
      text += QString("; go on with --continue %1").arg(scan->scan_file);
    cli_error(text);
    return cli_failed;
  }
  engine.set_progress(1.0);
  return scan->deep && !scan->deep->autosave_error().isEmpty() ? cli_failed : cli_ok;
}
