#include "shell/drive_window.h"

#include <QListWidget>

#include "devices/drive_discovery.h"
#include "text/language.h"
#include "shell/main_window.h"
#include "text/size_text.h"

drive_window_c::drive_window_c(main_window_c* window) : plain_page_c(window, "DriveForm", "lv_drives") {
  add_button("btn_back", "btn_back", &main_window_c::on_click_drive_back);
  add_button("btn_refresh", "btn_refresh", &main_window_c::on_click_drive_refresh);
  add_button("btn_scan", "btn_scan", &main_window_c::on_click_drive_scan);
}

void drive_window_c::fill() {
  list->clear();
  for (const drive_item_s& drive : drives) {
    list->addItem(drive.path.isEmpty() ? language_text("drive_physical_drives")
                                       : drive.path + "  " + format_size(drive.size));
  }
}

void drive_window_c::set_drive_list(const QList<drive_item_s>& items) {
  drives = items;
  fill();
  if (drives.size() > 1) list->setCurrentRow(1);
}

void drive_window_c::refresh_drives() {
  enumerate_drives();
  drives = drive_items();
  fill();
}

const drive_item_s* drive_window_c::selected_drive() const {
  const int row = list->currentRow();
  if (row < 0 || row >= drives.size()) return nullptr;
  return &drives[row];
}
