// Feeds an input as a FAT volume through the FAT scan: mount, the walk of every live and deleted
// directory, then every recorded file written out (to /dev/null).
#include <cstdint>

#include "engines/fat/fat_memory_source_c.h"
#include "engines/fat/fat_recovery_c.h"
#include "engines/trace.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  set_trace_output(trace_output::off);
  fat_memory_source_c source;
  source.bytes.assign(data, data + size);
  source.bytes.resize((size + 511) / 512 * 512);
  fat_recovery_c engine;
  engine.reset();
  engine.set_sector_source(&source);
  engine.start();
  engine.wait();
  for (auto it = engine.entries.cbegin(); it != engine.entries.cend(); ++it)
    if (!(it->attributes & fat_directory)) engine.recover_file(it.key(), QStringLiteral("/dev/null"));
  return 0;
}
