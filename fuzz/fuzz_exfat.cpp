// Feeds an input as an exFAT volume through the exFAT scan: mount (main or backup boot region),
// the walk of every live and deleted directory, the lost-folder pass, then every recorded file
// written out (to /dev/null).
#include <cstdint>

#include "engines/exfat/exfat_memory_source_c.h"
#include "engines/exfat/exfat_recovery_c.h"
#include "engines/trace.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  set_trace_output(trace_output::off);
  exfat_memory_source_c source;
  source.bytes.assign(data, data + size);
  exfat_recovery_c engine;
  engine.reset();
  engine.set_source(&source);
  engine.start();
  engine.wait();
  QList<scan_row_s> rows;
  engine.list_rows(rows);
  for (const scan_row_s& row : rows)
    if (!row.directory) engine.recover_file(row.id, QStringLiteral("/dev/null"));
  return 0;
}
