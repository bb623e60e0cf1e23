#include "cli/cli_engine_run.h"

#include <cstdio>
#include <unistd.h>

#include "cli/cli_args.h"
#include "cli/cli_output.h"
#include "devices/device_argument.h"
#include "engines/disk/disk_access.h"
#include "engines/engine_factory.h"
#include "engines/raw/raw_recovery_c.h"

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
  if (deep) raw_recovery_c::load_config();
  return cli_ok;
}

int cli_run_scan(const QString& argument, cli_scan_s* scan) {
  disk_open_all();
  recovery_base_c& engine = *scan->engine;
  engine.reset();
  engine.set_volume(scan->volume);
  engine.start();
  const bool terminal = isatty(STDERR_FILENO);
  while (!engine.wait(200))
    if (terminal)
      std::fprintf(stderr, "\r%5.1f%%  %llu read  %llu found", engine.get_progress() * 100.0,
                   static_cast<unsigned long long>(engine.get_read_count()),
                   static_cast<unsigned long long>(engine.get_found_count()));
  if (terminal) std::fputs("\r\033[K", stderr);
  engine.set_progress(1.0);
  if (engine.failure().failed()) {
    cli_error(QString("%1: %2").arg(argument, engine.failure().reason));
    return cli_failed;
  }
  return cli_ok;
}
