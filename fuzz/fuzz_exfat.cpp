// Feeds an input as an exFAT volume through the exFAT scan: mount (main or backup boot region),
// the walk of every live and deleted directory, the lost-folder pass, then every recorded file
// written out (to /dev/null). No file may come out larger than the volume: whatever its entry
// says, its bytes lie in the cluster heap.
#include <fcntl.h>
#include <unistd.h>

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
  const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null < 0) return 0;
  for (const scan_row_s& row : rows) {
    if (row.directory) continue;
    write_outcome_s outcome;
    engine.write_item(row.id, null, &outcome);
    if (outcome.bytes > size) __builtin_trap();
  }
  close(null);
  return 0;
}
