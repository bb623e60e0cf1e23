#pragma once
#include <memory>

#include "skin/skin_widget.h"

namespace Ui {
class MainForm;
}
class home_window_c;
class volume_window_c;
class drive_window_c;
class partition_window_c;
class recovery_window_c;
class image_opener_c;
class image_creator_c;

// True while the scan-and-recover page runs a scan; only that page writes it (GUI thread).
extern bool scan_running;  // defined with the page

// The program's one window: the skinned frame holding the five pages in one grid cell, one of
// them shown at a time, and the page flow between them with its warnings and questions.
class main_window_c : public QSkinWidget {
  Q_OBJECT

 public:
  explicit main_window_c(QWidget* parent = nullptr);
  ~main_window_c() override;

  // 0 home, 1 volume, 2 drive, 3 partition search, 4 scan and recovery.
  void show_page(int index) override;
  void reset_recovery_page() override;

  QWidget* current() const { return current_page; }
  home_window_c* home() const { return home_page; }
  volume_window_c* volumes() const { return volume_page; }
  drive_window_c* drives() const { return drive_page; }
  partition_window_c* partitions() const { return partition_page; }
  recovery_window_c* recovery() const { return recovery_page; }
  image_opener_c* image_opener() const { return opener; }
  image_creator_c* image_creator() const { return creator; }
  // The user chose another language and agreed to restart: main starts the program again.
  bool restart_wanted() const { return restart; }

 public slots:
  void on_click_home_start();
  void on_click_home_resume();
  void on_click_volume_back();
  void on_click_recovery_back();
  void on_click_volume_refresh();
  void on_click_volume_scan();
  void on_click_drive_scan();
  void on_click_drive_refresh();
  void on_click_drive_back();
  void on_click_partition_back();
  void on_init_finished();
  void on_click_close() override;
  void on_click_help() override;
  void on_click_language() override;
  void on_click_open_image() override;
  void on_click_create_image() override;
  // Images a second start of the program was given: attached one after the other like "Open disk
  // image…", and the window comes to the front (also when there are none).
  void open_images(const QStringList& images);

 protected:
  // However the window is closed (its button, the window manager): a write under way or a
  // running scan is asked about first, and the window stays when the user says No.
  void closeEvent(QCloseEvent* event) override;
  void on_click_top_undelete() override;
  void on_click_top_partition() override;
  void on_click_top_raw() override;

 private:
  bool startup_ready();  // false, after a warning, while start-up still runs
  // False when a write or a running scan must go on: asks about each, defaulting to No.
  bool scan_may_end(const QByteArray& question = "back_warning");
  void leave_for(int index, bool change_mode, bool deep);
  void show_unreadable(const QString& name, const QString& reason);

  std::unique_ptr<Ui::MainForm> form;
  QWidget* current_page = nullptr;
  home_window_c* home_page = nullptr;
  drive_window_c* drive_page = nullptr;
  volume_window_c* volume_page = nullptr;
  partition_window_c* partition_page = nullptr;
  recovery_window_c* recovery_page = nullptr;
  image_opener_c* opener = nullptr;    // child of the window
  image_creator_c* creator = nullptr;  // child of the window
  QStringList pending_images;          // waiting for the opener
  bool restart = false;
  void open_next_image();
};
