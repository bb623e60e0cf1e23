#include "shell/init.h"

#include "devices/drive_discovery.h"
#include "devices/volume_discovery.h"
#include "platform/desktop.h"

std::atomic<bool> init_done{false};

void init_c::run() {
  platform::refresh_system_disk_list();
  enumerate_volumes();
  enumerate_drives();
  init_done.store(true, std::memory_order_release);
  emit init_finished();
}
