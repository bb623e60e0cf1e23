/*
 * Runs a command-line scan through a scan session. cli_find_volume resolves the argument to a
 * volume and opens the session with its engine; cli_prepare_deep may resume from a scan file and
 * choose the file kept; cli_run_scan starts the session, polls it and turns its outcome into an
 * exit code. All three share one cli_scan_s, whose engine pointer only cli_find_volume sets, so
 * that call comes first. The signal handler only raises a flag, and the polling loop turns it into
 * a single stop request.
 */
#include "cli/cli_engine_run.h"

#include <unistd.h>

#include <csignal>

#include "cli/cli_args.h"
#include "cli/cli_output.h"
#include "cli/cli_progress.h"
#include "cli/cli_rows.h"
#include "devices/device_argument.h"

namespace {

// An interrupt (Ctrl-C) or a termination stops the scan as the window's stop button does, so a
// deep scan still writes its scan file and can be continued.
volatile std::sig_atomic_t interrupted = 0;
// Only sets a sig_atomic_t flag; the polling loop in cli_run_scan acts on it.
void on_signal(int) { interrupted = 1; }

}  // namespace

cli_scan_s::~cli_scan_s() { session.cancel(); }

int cli_find_volume(const QString& argument, bool deep, cli_scan_s* scan) {
  QString error;
  if (!volume_from_argument(argument, &scan->volume, &error)) {
    cli_error(error);
    return cli_failed;
  }
  if (const failure_s refused = scan->session.open(scan->volume, deep); refused.failed()) {
    cli_error(QString("%1: %2").arg(argument, refused.reason));
    return cli_failed;
  }
  // The engine is taken only after open succeeds, and cli_run_scan dereferences it without a
  // check.
  scan->engine = scan->session.engine();
  scan->deep = deep;
  return cli_ok;
}

int cli_prepare_deep(const QString& command, cli_scan_s* scan, const QString& save_scan,
                     const QString& continue_from) {
  if (!continue_from.isEmpty()) {
    if (const failure_s refused = scan->session.continue_from(continue_from); refused.failed()) {
      cli_error(QString("%1: %2").arg(command, refused.reason));
      return cli_failed;
    }
    scan->continuing = true;
  }
  // Without a save name, the file continued from is kept instead; with neither, the name passed is
  // empty.
  scan->session.keep_scan_file(save_scan.isEmpty() ? continue_from : save_scan);
  return cli_ok;
}

int cli_run_scan(const QString& argument, const cli_args_s& args, cli_scan_s* scan, bool print_rows) {
  scan_session_c& session = scan->session;
  recovery_base_c& engine = *scan->engine;
  // Progress shows for --progress, or when neither --progress nor --quiet was given and stderr is
  // a terminal.
  const bool on = args.progress > 0 || (args.progress < 0 && isatty(STDERR_FILENO));
  cli_progress_c progress(on, scan->volume.total_bytes);
  if (print_rows) {
    // The visitor clears the progress line before each row so the two do not mix, and flushes
    // stdout so rows appear as found; the returned flag tells whether this engine reports rows
    // that way.
    scan->rows_printed = engine.set_found_visitor([&progress](const scan_row_s& row) {
      progress.clear();
      cli_print_scan_row(row);
      std::fflush(stdout);
    });
    // Rows a continued scan had found before are printed first, so the listing is whole (those
    // it will find again were dropped when it was prepared).
    if (scan->rows_printed && scan->continuing) engine.for_each_row(cli_print_scan_row);
  }
  // Reset so an interrupt left from an earlier scan in this process does not stop this one.
  interrupted = 0;
  std::signal(SIGINT, on_signal);
  std::signal(SIGTERM, on_signal);
  session.start();
  bool stopping = false;
  while (!session.wait(200)) {
    // stopping makes repeated interrupts ask the session to stop only once.
    if (interrupted && !stopping) {
      session.stop();
      stopping = true;
    }
    progress.update(engine.get_progress(), engine.get_found_count());
  }
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);
  progress.update(engine.get_progress(),
                  engine.get_found_count());  // a scan shorter than one poll shows once
  progress.clear();
  // Drops the visitor, whose lambda refers to the local progress object that dies on return.
  engine.set_found_visitor({});
  const scan_outcome_s& outcome = session.outcome();
  if (!outcome.scan_file_error.isEmpty())
    cli_error(QString("%1: scan file not written: %2").arg(argument, outcome.scan_file_error));
  switch (outcome.end) {
    case scan_end_e::failed:
      cli_error(QString("%1: %2").arg(argument, outcome.failure.reason));
      return cli_failed;
    case scan_end_e::stopped:
    case scan_end_e::cancelled: {
      // One decimal of the share read: 3 of 8 GiB gives "scan stopped at 37.5%"; a zero total
      // gives 0.0 rather than dividing by zero.
      QString text =
          QString("%1: scan stopped at %2%")
              .arg(argument)
              .arg(outcome.bytes_total ? 100.0 * double(outcome.bytes_read) / double(outcome.bytes_total)
                                       : 0.0,
                   0, 'f', 1);
      // The --continue hint appears only when a scan file exists and was written without error.
      if (!session.scan_file().isEmpty() && outcome.scan_file_error.isEmpty())
        text += QString("; go on with --continue %1").arg(session.scan_file());
      cli_error(text);
      return cli_failed;
    }
    case scan_end_e::finished:
      break;
  }
  // A finished scan whose scan file failed to write still exits with cli_failed.
  return outcome.scan_file_error.isEmpty() ? cli_ok : cli_failed;
}
