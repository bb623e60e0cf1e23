#include "shell/init.h"

#include "devices/drive_discovery.h"
#include "devices/volume_discovery.h"
#include "engines/trace.h"
#include "platform/desktop.h"

std::atomic<bool> init_done{false};

namespace {

// One trace line per drive found, for whoever watches the console: its number, its path and its
// size, or that it cannot be read.
void trace_drives(const drive_list& drives) {
  for (size_t n = 1; n < drives->size(); ++n) {
    const drive_item_s& d = (*drives)[n];
    const uint32_t sector = d.geometry ? d.geometry->bytes_per_sector : 0;
    if (d.read_error.isEmpty() && d.size > 0 && sector > 0)
      trace_printf("Disk# %zu <== %s (%lluMB, %u bytes * %llu sectors)\n", n - 1, qPrintable(d.path),
                   static_cast<unsigned long long>(d.size / 1048576), sector,
                   static_cast<unsigned long long>(d.size / sector));
    else
      trace_printf("Disk# %zu <== %s (Not Ready)\n", n - 1, qPrintable(d.path));
  }
}

}  // namespace

void init_c::run() {
  platform::refresh_system_disk_list();
  enumerate_volumes();
  enumerate_drives();
  trace_drives(drive_items());
  init_done.store(true, std::memory_order_release);
  emit init_finished();
}
