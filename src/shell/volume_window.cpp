#include "shell/volume_window.h"

#include <QListWidget>

#include "devices/volume_discovery.h"
#include "engines/disk/disk_access.h"
#include "text/language.h"
#include "shell/main_window.h"
#include "shell/warning_box.h"

volume_window_c::volume_window_c(main_window_c* window) : plain_page_c(window, "VolumeForm", "lv_volumes") {
  add_button("btn_back", "btn_back", &main_window_c::on_click_volume_back);
  add_button("btn_refresh", "btn_refresh", &main_window_c::on_click_volume_refresh);
  add_button("btn_scan", "btn_scan", &main_window_c::on_click_volume_scan);
  connect(list, &QListWidget::itemDoubleClicked, this, &volume_window_c::start_scan);
  connect(this, &volume_window_c::start_scan, window, &main_window_c::on_click_volume_scan);
}

void volume_window_c::set_volume_list(const QList<volume_item_s>& items) {
  volumes = items;
  list->clear();
  for (const volume_item_s& volume : volumes) {
    list->addItem(volume.display_path.isEmpty() ? language_text("volume_logical_drives")
                                                : volume.display_path + "  " + volume.file_system);
  }
}

void volume_window_c::refresh_volumes() {
  enumerate_volumes();
  disk_reopen_all();
  set_volume_list(volume_items());
}

std::optional<volume_item_s> volume_window_c::selected_volume() {
  const int row = list->currentRow();
  if (row < 0 || row >= volumes.size()) {
    show_warning(this, "Tovadrin", "scan_nosel_warning", QMessageBox::Ok);
    return std::nullopt;
  }
  return volumes[row];
}
