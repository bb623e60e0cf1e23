/*
 * Runs the drive page: its form, the drive delegate, and one model at a time over a drive
 * snapshot, replaced whole whenever a new list is shown.
 */
#include "devices/pages/drive_window.h"

#include "devices/pages/drive_delegate.h"
#include "devices/pages/drive_model.h"
#include "ui_DriveForm.h"

drive_window_c::drive_window_c(QWidget* main_window)
    : device_page_c(main_window), ui(std::make_unique<Ui::DriveForm>()) {
  ui->setupUi(this);
  ui->lv_drives->setItemDelegate(new drive_delegate_c(ui->lv_drives));
  set_up({ui->lv_drives, ui->btn_back, ui->btn_refresh, ui->btn_scan}, SLOT(on_click_drive_back()),
         SLOT(on_click_drive_refresh()), SLOT(on_click_drive_scan()));
}

drive_window_c::~drive_window_c() = default;

void drive_window_c::set_drive_list(drive_list list) {
  show_drive_list(std::move(list));
  // More than one row means at least one drive follows the header.
  if (current_model->rowCount() > 1) ui->lv_drives->setCurrentIndex(current_model->index(1, 0));
}

void drive_window_c::show_drive_list(drive_list list, const QString& current_path) {
  auto* model = new drive_model_c(std::move(list), this);
  ui->lv_drives->setModel(model);
  // The view moves to the new model before the old one is deleted, so it never holds a freed
  // model.
  delete current_model;
  current_model = model;
  // Row 0 is the header and is skipped; if several drives share the path, the last of them ends up
  // current.
  for (int row = 1; !current_path.isEmpty() && row < model->rowCount(); ++row) {
    if (model->item(row)->path == current_path) ui->lv_drives->setCurrentIndex(model->index(row, 0));
  }
}

void drive_window_c::refresh_drives() {
  run_refresh([] { enumerate_drives(); }, [this] { show_drive_list(drive_items()); });
}

const drive_item_s* drive_window_c::selected_drive() const {
  const QModelIndex current = ui->lv_drives->currentIndex();
  return current_model && current.isValid() ? current_model->item(current.row()) : nullptr;
}
