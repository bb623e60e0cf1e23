#pragma once
#include <QElapsedTimer>
#include <QList>
#include <QMovie>
#include <QWidget>
#include <memory>
#include <optional>

#include "devices/volume_item.h"
#include "engines/recovery_stop_c.h"
#include "results/pages/preview.h"
#include "results/pages/recovery_item.h"
#include "results/pages/result_view.h"
#include "results/pages/scan_autosave.h"
#include "results/scan_session.h"
#include "results/scan_status.h"
#include "skin/progress_bar.h"

namespace Ui {
class RecoveryForm;
}
class MyHeaderView;
class MyQTableView;
class QLabel;
class filter_bar_c;
class TreeModel;
class write_flow_c;
class preview_split_c;
class ticked_line_c;
struct file_result_s;
class recovery_model_c;
class recovery_order_c;

// True while the scan page runs a scan; only the page writes it (GUI thread), the main window
// reads it before quitting or leaving.
extern bool scan_running;

// The scan-and-recover page: scans a volume with the engine that fits it on the engine's thread,
// shows progress, then the folders with found files, the files of the clicked folder, a preview
// of the clicked file, and writes the ticked files into a chosen folder on a writer thread. A
// file-system scan that found nothing offers a deep scan; deep-scan results are saved to and
// resumed from scan files.
class recovery_window_c : public QWidget {
  Q_OBJECT

 public:
  explicit recovery_window_c(QWidget* parent = nullptr);
  ~recovery_window_c() override;  // ends and waits for the engine, writer and preview threads

  int start_scan(const volume_item_s& volume, bool deep);  // 0 started, -1 refused
  int load_scan_file();                                    // 0 loaded, -1 nothing loaded
  void abort_scan();                                       // cancels a running scan and waits for its thread
  void leave_page();
  // Whether the page may be left: asks first while files are being written, then ends the write.
  bool may_leave();

  // The main window reads these; `volume` is empty once the page was left.
  std::optional<volume_item_s> volume;
  bool deep_mode = false;
  int scan_kind = 0;  // 0 FAT, 1 NTFS, 2 deep scan, 3 exFAT

  // For tests and the benchmark.
  QString status_line();
  scan_status_s status() const;
  recovery_base_c* engine() const { return current(); }
  write_flow_c* write_flow() const { return writes; }
  MyQTableView* list() const { return list_view; }
  MyHeaderView* header() const { return list_header; }
  filter_bar_c* filters() const { return filter_bar; }
  QLabel* unreadable_label() const { return unreadable_line; }
  // The list's rows as shown (sorted), with their ticks and damage marks.
  QList<recovery_item_s> rows() const;
  const preview_c& previewer() const { return preview; }
  QRect preview_frame() const;  // the preview pane, in the page's coordinates
  preview_split_c* splitter() const { return split; }
  ticked_line_c* ticked() const { return ticked_line; }

 signals:
  void back_clicked();
  void write_finished();  // after the report

 public slots:
  void on_progress();
  void on_scan_ended(const scan_outcome_s& outcome);
  void on_tree_clicked(const QModelIndex& index);
  void on_list_clicked(const QModelIndex& index);
  void on_recovery_clicked();
  void on_stop_clicked();
  void on_pause_clicked();
  void on_save_result_clicked();
  void on_check_all(const bool& value);
  void on_sort_column(int column);
  void on_filter_changed();
  void on_save_list_clicked();
  void on_recover_folder(const QModelIndex& index);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // The session's engine; before any scan one that has nothing.
  recovery_base_c* current() const { return session.engine() ? session.engine() : &idle_engine; }
  bool open_session(const volume_item_s& volume, bool deep);  // false: no engine reads the volume
  void begin_scan(const QString& continued = {});  // continued: the scan file a deep scan goes on from
  int restart_scan();
  void finish_scan(const scan_outcome_s& outcome);
  bool show_results();  // false when the scan found no file
  void clear_tree();
  void clear_list();
  void replace_list_model(QList<recovery_item_s> items);
  void reset_buttons();
  void set_button_text(const char* name, const char* key);
  void show_tree();
  void show_list(const QList<recovery_item_s>& items);
  void show_unreadable();
  void on_tree_menu(const QPoint& at);
  void mark_written(const QList<file_result_s>& written);

  std::unique_ptr<Ui::RecoveryForm> form;
  scan_session_c session;
  mutable recovery_stop_c idle_engine;
  uint64_t scan_run = 0;  // the session's run this page waits for
  scan_phase_e phase = scan_phase_e::idle;
  uint64_t files_listed = 0;  // file rows of the results shown (folders not counted)
  MyQTableView* list_view = nullptr;
  MyHeaderView* list_header = nullptr;
  TreeModel* tree_model = nullptr;
  recovery_model_c* list_model = nullptr;
  recovery_order_c* list_order = nullptr;
  result_view_c results;
  filter_bar_c* filter_bar = nullptr;
  preview_split_c* split = nullptr;  // the preview above, the filter bar and list below
  ticked_line_c* ticked_line = nullptr;
  QLabel* unreadable_line = nullptr;
  progress_bar_c progress;
  QMovie animation;
  QElapsedTimer scan_clock;
  qint64 scan_seconds = 0;
  preview_c preview;
  write_flow_c* writes;  // the page's child; deleted first so that no write outlives the engine

 public:
  scan_autosave_c autosave{this};  // public for tests, which shorten its interval
};
