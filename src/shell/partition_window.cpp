#include "shell/partition_window.h"

#include "shell/main_window.h"

partition_window_c::partition_window_c(main_window_c* window) : plain_page_c(window, "PartitionForm", nullptr) {
  add_button("btn_back", "btn_back", &main_window_c::on_click_partition_back);
}

void partition_window_c::start_search(const drive_item_s& drive) {
  searched_drive = drive;
  searching = true;
}

void partition_window_c::stop_search() { searching = false; }
