#pragma once
#include <QElapsedTimer>
#include <QList>
#include <QMovie>
#include <QWidget>
#include <memory>
#include <optional>

#include "devices/volume_item.h"
#include "engines/recovery_stop_c.h"
#include "results/pages/recovery_item.h"
#include "results/pages/result_browser.h"
#include "results/pages/scan_autosave.h"
#include "results/pages/status_band.h"
#include "results/scan_session.h"
#include "results/scan_status.h"

namespace Ui {
class RecoveryForm;
}
class QLabel;
class write_flow_c;

// True while the scan page runs a scan; only the page writes it (GUI thread), the main window
// reads it before quitting or leaving.
extern bool scan_running;

// The scan-and-recover page: runs the scan session of a volume, shows its progress in the status
// band, then its results in the result browser, and writes the ticked files into a chosen folder
// through the write flow. A file-system scan that found nothing offers a deep scan; deep-scan
// results are saved to and resumed from scan files.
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
  scan_session_c& scan_session() { return session; }
  write_flow_c* write_flow() const { return writes; }
  result_browser_c* results() const { return browser; }
  MyQTableView* list() const { return browser->list(); }
  MyHeaderView* header() const { return browser->header(); }
  filter_bar_c* filters() const { return browser->filters(); }
  QLabel* unreadable_label() const { return unreadable_line; }
  // The list's rows as shown (sorted), with their ticks and damage marks.
  QList<recovery_item_s> rows() const;
  const preview_c& previewer() const { return browser->previewer(); }
  QRect preview_frame() const;  // the preview pane, in the page's coordinates
  preview_split_c* splitter() const { return browser->splitter(); }
  ticked_line_c* ticked() const { return browser->ticked(); }

 signals:
  void back_clicked();
  void write_finished();  // after the report

 public slots:
  void on_progress();
  void on_scan_ended(const scan_outcome_s& outcome);
  void on_recovery_clicked();
  void on_stop_clicked();
  void on_pause_clicked();
  void on_save_result_clicked();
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
  void clear_results();
  void show_found();
  void reset_buttons();
  void set_button_text(const char* name, const char* key);
  void on_tree_menu(const QPoint& at);

  std::unique_ptr<Ui::RecoveryForm> form;
  scan_session_c session;
  mutable recovery_stop_c idle_engine;
  uint64_t scan_run = 0;  // the session's run this page waits for
  scan_phase_e phase = scan_phase_e::idle;
  uint64_t files_listed = 0;            // file rows of the results shown (folders not counted)
  result_browser_c* browser = nullptr;  // the page's child; deleted before the engine goes
  QLabel* unreadable_line = nullptr;
  status_band_c band;
  QMovie animation;
  QElapsedTimer scan_clock;
  QElapsedTimer found_clock;  // since the finds were last shown
  qint64 found_every = 1000;  // milliseconds between showing finds
  qint64 scan_seconds = 0;
  write_flow_c* writes;  // the page's child; deleted first so that no write outlives the engine

 public:
  scan_autosave_c autosave{this};  // public for tests, which shorten its interval
};
