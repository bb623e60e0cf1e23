#pragma once
#include <QWidget>
#include <memory>
#include <optional>

#include "devices/pages/device_page.h"
#include "devices/volume_discovery.h"

namespace Ui {
class VolumeForm;
}
class volume_model_c;

// Page 1: the user picks the volume to scan. Back, Refresh and Scan go to the main window's page
// flow; a double click on a row acts as Scan.
class volume_window_c : public device_page_c {
  Q_OBJECT

 public:
  explicit volume_window_c(QWidget* main_window);
  ~volume_window_c() override;

  // A new model over `list`; no row is selected.
  void set_volume_list(volume_list list);
  // Discovery runs off the GUI thread; the new list replaces the
  // shown one when it arrives (refresh_finished()).
  void refresh_volumes();
  // The volume of the current row; none, after the "scan_nosel_warning" box, without one.
  std::optional<volume_item_s> selected_volume();
  // Makes the first volume on drive `disk_number` current; false when it has none.
  bool select_disk(int disk_number);
  // Which scan the next Scan runs: the undelete scan of the volume's file system, or the deep scan.
  void show_mode(bool deep);
  bool deep_mode() const { return deep; }

  volume_model_c* model() const { return current_model; }

 signals:
  void start_scan();

 public slots:
  void on_double_clicked(const QModelIndex& index);

 private:
  std::unique_ptr<Ui::VolumeForm> ui;
  volume_model_c* current_model = nullptr;  // owned, replaced whole
  bool deep = false;

 protected:
  void paintEvent(QPaintEvent* event) override;
};
