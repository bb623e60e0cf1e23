/*
 * Runs the volume page: its form, the volume delegate, one model at a time over a volume snapshot,
 * and the scan-mode line painted under the list. A double click emits start_scan, which the
 * constructor ties to the main window's volume Scan slot.
 */
#include "devices/pages/volume_window.h"

#include <QPainter>

#include "devices/pages/volume_delegate.h"
#include "devices/pages/volume_model.h"
#include "skin/warning_box.h"
#include "text/language.h"
#include "ui_VolumeForm.h"

volume_window_c::volume_window_c(QWidget* main_window)
    : device_page_c(main_window), ui(std::make_unique<Ui::VolumeForm>()) {
  ui->setupUi(this);
  ui->lv_volumes->setItemDelegate(new volume_delegate_c(ui->lv_volumes));
  set_up({ui->lv_volumes, ui->btn_back, ui->btn_refresh, ui->btn_scan}, SLOT(on_click_volume_back()),
         SLOT(on_click_volume_refresh()), SLOT(on_click_volume_scan()));
  // Without a main window the signal stays unconnected, so a double click does nothing.
  if (window) connect(this, SIGNAL(start_scan()), window, SLOT(on_click_volume_scan()));
  connect(ui->lv_volumes, &QListView::doubleClicked, this, &volume_window_c::on_double_clicked);
}

volume_window_c::~volume_window_c() = default;

void volume_window_c::on_double_clicked(const QModelIndex&) { emit start_scan(); }

void volume_window_c::set_volume_list(volume_list list) {
  auto* model = new volume_model_c(std::move(list), this);
  ui->lv_volumes->setModel(model);
  // As on the drive page, the view moves to the new model before the old one is freed.
  delete current_model;
  current_model = model;
}

void volume_window_c::refresh_volumes() {
  // The job publishes the new lists off the GUI thread; the show step then takes the published
  // snapshot on the GUI thread.
  run_refresh([] { enumerate_volumes(); }, [this] { set_volume_list(volume_items()); });
}

std::optional<volume_item_s> volume_window_c::selected_volume() {
  const QModelIndex current = ui->lv_volumes->currentIndex();
  const volume_item_s* item =
      current_model && current.isValid() ? current_model->item(current.row()) : nullptr;
  if (!item) {
    show_warning(this, "Tovadrin", "scan_nosel_warning", QMessageBox::Ok);
    return std::nullopt;
  }
  // The record is copied out, so the result stays valid after the list is replaced.
  return *item;
}

void volume_window_c::show_mode(bool deep_scan) {
  deep = deep_scan;
  // update() only schedules a repaint; paintEvent then draws the line for the new mode.
  update();
}

// The mode line sits between the list and the buttons, where every language's text has room.
void volume_window_c::paintEvent(QPaintEvent* event) {
  device_page_c::paintEvent(event);
  QPainter painter(this);
  painter.setFont(QFont("Arial", 10, QFont::Bold));
  painter.setPen(deep ? QColor(150, 80, 0) : QColor(30, 80, 160));
  const QRect line(25, height() - 92, width() - 50, 30);
  painter.drawText(
      line, Qt::AlignVCenter | Qt::AlignLeft,
      painter.fontMetrics().elidedText(language_text(deep ? "volume_mode_deep" : "volume_mode_undelete"),
                                       Qt::ElideRight, line.width()));
}

bool volume_window_c::select_disk(int disk_number) {
  // Row 1 is the first volume. The header item keeps the default disk_number 0, so starting at row
  // 1 keeps select_disk(0) from matching it.
  for (int row = 1; current_model && row < current_model->rowCount(); ++row) {
    if (current_model->item(row)->disk_number != disk_number) continue;
    const QModelIndex index = current_model->index(row, 0);
    ui->lv_volumes->setCurrentIndex(index);
    ui->lv_volumes->scrollTo(index);
    return true;
  }
  return false;
}
