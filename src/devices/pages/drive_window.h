#pragma once
#include <QWidget>
#include <memory>

#include "devices/drive_discovery.h"
#include "devices/pages/device_page.h"

namespace Ui {
class DriveForm;
}
class drive_model_c;

// Page 2: the user picks the drive to search for lost partitions. Back, Refresh and Scan go to
// the main window's page flow; a double click does nothing.
class drive_window_c : public device_page_c {
  Q_OBJECT

 public:
  explicit drive_window_c(QWidget* main_window);
  ~drive_window_c() override;

  // A new model over `list` with the first drive (row 1, after the header) current.
  void set_drive_list(drive_list list);
  // A new model over `list` with the drive at `current_path` current, or no row without one.
  void show_drive_list(drive_list list, const QString& current_path = QString());
  // Discovery runs off the GUI thread; the new list, with no row current, replaces the shown one
  // when it arrives (refresh_finished()).
  void refresh_drives();
  // The drive of the current row, null without one; it lives as long as the shown list.
  const drive_item_s* selected_drive() const;

  drive_model_c* model() const { return current_model; }

 private:
  std::unique_ptr<Ui::DriveForm> ui;
  drive_model_c* current_model = nullptr;  // owned, replaced whole
};
