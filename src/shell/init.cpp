#include "shell/init.h"

#include "devices/drive_discovery.h"
#include "devices/volume_discovery.h"
#include "engines/disk/disk_access.h"
#include "platform/desktop.h"

std::atomic<bool> init_done{false};

void init_c::run() {
  platform::refresh_system_disk_list();
  enumerate_volumes();
  enumerate_drives();
  disk_open_all();  // how many drives opened does not matter here: start-up goes on either way
  init_done.store(true, std::memory_order_release);
  emit init_finished();
}
