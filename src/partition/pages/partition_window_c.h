#pragma once
#include <QWidget>
#include <memory>
#include <optional>

#include "devices/drive_item.h"
#include "partition/partition_repair.h"
#include "partition/table_plan.h"
#include "skin/progress_bar.h"

class QPainter;
class QPushButton;

namespace Ui {
class PartitionForm;
}

// Page 3: a partition search on one drive, with its progress, the finds as they come, Stop/Start,
// Back, the GPT option (on by itself for a disk that shows a GPT), and Repair, which rewrites the
// drive's MBR from the finds, or repairs its GPT, after showing the table it will write. A find
// made through its backup boot sector can have its boot sector rewritten from that backup (the
// selected one, else the first). Owns the search thread.
class partition_window_c : public QWidget {
  Q_OBJECT

 public:
  explicit partition_window_c(
      QWidget* window);            // the main window: Back goes to its on_click_partition_back()
  ~partition_window_c() override;  // stops the search

  // Searches `drive` (a copy is kept) from its first sector.
  void start_search(const drive_item_s& drive);
  // Stops a running search at once; the Stop button then reads Start.
  void stop_search();

  const std::optional<drive_item_s>& searched_drive() const { return drive; }
  bool is_searching() const { return search.isRunning(); }
  partition_repair_c& search_thread() { return search; }
  // The picture of the panel: the drive, with a green tick only after a search that ran to its
  // end with nothing failed since, a red mark after a failure.
  const char* search_icon() const;

 public slots:
  void on_partition_found();
  void on_thread_finished();
  void on_progress();
  void on_stop_clicked();
  void on_repair_clicked();
  void on_gpt_toggled();
  void on_repair_boot_clicked();

 signals:
  void table_written();  // a repair changed the drive's table: the device lists are out of date

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void show_finds(bool with_finds = true);
  void set_stop_text(const char* key);
  void place_buttons();
  QString disk_line() const;
  void report(const rewrite_result_s& outcome, QByteArray (*status_key)(rewrite_status_e));
  void paint_column_titles(QPainter& painter) const;
  void start_thread();
  QString table_text(const QList<planned_find_s>& plan) const;
  QString left_out_text(const QList<planned_find_s>& plan) const;
  void repair_mbr(const QList<partition_item_s>& finds);
  void repair_gpt(const QList<partition_item_s>& finds);

  // The find whose boot sector the boot repair would rewrite, if any.
  std::optional<partition_item_s> boot_repair_find() const;

  std::unique_ptr<Ui::PartitionForm> ui;
  QPushButton* btn_repair_boot;  // child of the page
  QWidget* window;
  partition_repair_c search;
  progress_bar_c bar;
  std::optional<drive_item_s> drive;  // the drive searched; the thread points at it
  bool repair_failure = false;        // the last repair did not write what it was asked to
};
