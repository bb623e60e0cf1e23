#include "shell/recovery_window.h"

#include "shell/main_window.h"

recovery_window_c::recovery_window_c(main_window_c* window) : plain_page_c(window, "RecoveryForm", nullptr) {
  add_button("btn_back", "btn_back", &main_window_c::on_click_recovery_back);
}

int recovery_window_c::start_scan(const volume_item_s& scanned, bool deep) {
  if (scan_running) return -1;
  if (!deep && scanned.file_system != "NTFS" && !scanned.file_system.startsWith("FAT")) return -1;
  volume = scanned;
  deep_mode = deep;
  return 0;
}

int recovery_window_c::load_scan_file() { return -1; }

void recovery_window_c::abort_scan() {}

void recovery_window_c::leave_page() { volume.reset(); }
