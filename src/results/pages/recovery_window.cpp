#include "results/pages/recovery_window.h"

#include <QLabel>
#include <QLoggingCategory>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <algorithm>

#include "engines/engine_factory.h"
#include "results/pages/filter_bar.h"
#include "results/pages/page_message.h"
#include "results/pages/preview_pane.h"
#include "results/pages/preview_split.h"
#include "results/pages/result_browser.h"
#include "results/pages/result_tree_model.h"
#include "results/pages/scan_autosave.h"
#include "results/pages/scan_page_files.h"
#include "results/pages/ticked_line.h"
#include "results/pages/unreadable_line.h"
#include "results/pages/write_flow.h"
#include "skin/button_style.h"
#include "skin/light_palette.h"
#include "text/language.h"
#include "text/size_text.h"
#include "ui_RecoveryForm.h"

bool scan_running = false;

recovery_window_c::recovery_window_c(QWidget* parent)
    : QWidget(parent),
      form(std::make_unique<Ui::RecoveryForm>()),
      animation(":/images/recovery/ani.gif"),
      writes(new write_flow_c(this)) {
  // The form connects slots by name, and the on_... slots are connected here instead: keep Qt
  // from listing each of them.
  QLoggingCategory::setFilterRules("qt.core.qmetaobject.connectslotsbyname=false");
  form->setupUi(this);
  setPalette(light_palette());
  setAutoFillBackground(false);

  const QFont button_font("Arial", 11, QFont::Bold);
  const QString start_style =
      button_style("/images/partition_search/btn_start_1.png", "/images/partition_search/btn_start_2.png",
                   "/images/partition_search/btn_start_3.png");
  const QString wide_style =
      button_style("/images/partition_search/btn_wai_1.png", "/images/partition_search/btn_wai_2.png",
                   "/images/partition_search/btn_wai_3.png");
  for (QPushButton* button :
       {form->btn_pause, form->btn_stop, form->btn_filter, form->btn_back, form->btn_recovery}) {
    button->setFont(button_font);
    button->setStyleSheet(button == form->btn_back || button == form->btn_recovery ? wide_style
                                                                                   : start_style);
  }
  set_button_text("btn_pause", "btn_pause");
  set_button_text("btn_stop", "btn_stop");
  set_button_text("btn_filter", "btn_save_result");
  set_button_text("btn_back", "btn_back");
  set_button_text("btn_recovery", "btn_recovery");
  // Wide enough for every language's text, and for each text the pause button shows in turn.
  fit_to_text(form->btn_pause,
              {language_text("btn_pause"), language_text("btn_resume"), language_text("btn_scan_again")}, 80);
  fit_to_text(form->btn_stop, {}, 80);
  fit_to_text(form->btn_back);
  fit_to_text(form->btn_recovery);

  browser = new result_browser_c(form->tv_dirtree, this);
  unreadable_line = new QLabel(this);
  unreadable_line->setObjectName("lbl_unreadable");
  unreadable_line->setFont(QFont("Verdana", 8));
  unreadable_line->setStyleSheet("color: #c00000;");
  unreadable_line->setWordWrap(true);
  unreadable_line->hide();
  form->tv_dirtree->setContextMenuPolicy(Qt::CustomContextMenu);

  form->lbl_anime->setMovie(&animation);
  animation.jumpToFrame(0);

  connect(writes, &write_flow_c::written, browser, &result_browser_c::mark_written);
  connect(writes, &write_flow_c::finished, this, &recovery_window_c::write_finished);
  connect(&session, &scan_session_c::ended, this, &recovery_window_c::on_scan_ended, Qt::QueuedConnection);
  connect(form->btn_pause, &QPushButton::clicked, this, &recovery_window_c::on_pause_clicked);
  connect(form->btn_stop, &QPushButton::clicked, this, &recovery_window_c::on_stop_clicked);
  connect(form->btn_filter, &QPushButton::clicked, this, &recovery_window_c::on_save_result_clicked);
  connect(form->btn_back, &QPushButton::clicked, this, &recovery_window_c::back_clicked);
  connect(form->btn_recovery, &QPushButton::clicked, this, &recovery_window_c::on_recovery_clicked);
  connect(&session, &scan_session_c::progressed, this, &recovery_window_c::on_progress);
  connect(browser->filters(), &filter_bar_c::save_list_clicked, this,
          &recovery_window_c::on_save_list_clicked);
  connect(form->tv_dirtree, &QWidget::customContextMenuRequested, this, &recovery_window_c::on_tree_menu);
}

recovery_window_c::~recovery_window_c() {
  disconnect(&session, nullptr, this, nullptr);
  delete writes;   // cancels a running write and waits for it
  delete browser;  // waits for a preview being written
  session.cancel();
  scan_running = false;
}

void recovery_window_c::set_button_text(const char* name, const char* key) {
  if (auto* button = findChild<QPushButton*>(name)) button->setText(language_text(key));
}

// A new engine for the volume; the writer and the preview are done with the old one first.
bool recovery_window_c::open_session(const volume_item_s& chosen, bool deep) {
  if (engine_kind_for(chosen.file_system, deep) == engine_kind_e::none || !writes->end()) return false;
  clear_results();
  return !session.open(chosen, deep).failed();
}

int recovery_window_c::start_scan(const volume_item_s& chosen, bool deep) {
  if (scan_running || !open_session(chosen, deep)) return -1;
  reset_buttons();
  deep_mode = deep;
  form->btn_filter->hide();
  volume = chosen;
  scan_kind = int(engine_kind_for(chosen.file_system, deep)) - 1;  // 0 FAT, 1 NTFS, 2 deep scan, 3 exFAT
  begin_scan();
  return 0;
}

// Starts the session's scan on the page's volume, or goes on with the loaded deep scan when
// `continued` names its file.
void recovery_window_c::begin_scan(const QString& continued) {
  session.set_lost_folders_name(language_text("recovery_lost_folders"));
  if (scan_kind == 2)
    autosave.prepare(session, *volume, continued);
  else
    autosave.turn_off(session);
  if (!continued.isEmpty()) {
    if (const failure_s refused = session.continue_from(continued); refused.failed()) {
      page_message(this, language_text(refused.key).arg(continued));
      return;
    }
  }
  band.set_progress(0);
  session.collect_found(scan_kind == 2);
  found_clock.invalidate();
  form->btn_recovery->setEnabled(false);  // the engine reads for the scan, not for writes
  scan_running = true;
  phase = scan_phase_e::running;
  files_listed = 0;
  animation.start();
  scan_clock.start();
  scan_seconds = 0;
  session.start();
  scan_run = session.run_id();
}

int recovery_window_c::restart_scan() {
  if (scan_running || !volume) return -1;
  const volume_item_s again = *volume;
  if (!open_session(again, deep_mode)) return -1;
  scan_kind = int(engine_kind_for(again.file_system, deep_mode)) - 1;
  begin_scan();
  reset_buttons();
  return 0;
}

void recovery_window_c::abort_scan() {
  if (!scan_running) return;
  session.cancel();
  clear_results();
  current()->reset();
  scan_running = false;
  form->btn_recovery->setEnabled(true);
  animation.stop();
}

bool recovery_window_c::may_leave() { return writes->end(); }

void recovery_window_c::leave_page() {
  writes->stop();
  clear_results();
  if (!scan_running) current()->reset();
  band.set_progress(0);
  phase = scan_phase_e::idle;
  files_listed = 0;
  scan_seconds = 0;
  volume.reset();
}

int recovery_window_c::load_scan_file() {
  if (scan_running || !writes->end()) return -1;
  clear_results();
  current()->reset();
  band.set_progress(0);
  const QString path = open_scan_file(this, session);
  if (path.isEmpty()) return -1;
  volume = session.volume();
  scan_kind = 2;
  deep_mode = true;  // the status line then reads as after a deep scan
  if (autosave.offer_continue(session)) {
    reset_buttons();
    begin_scan(path);
    return 0;
  }
  scan_seconds = 0;
  show_results();
  // A scan file kept from a scan that was stopped shows where it got to.
  const scan_outcome_s& loaded = session.outcome();
  phase = loaded.ran_to_end() ? scan_phase_e::finished : scan_phase_e::stopped;
  band.set_progress(loaded.bytes_total ? double(loaded.bytes_read) / double(loaded.bytes_total) : 1.0);
  form->btn_pause->hide();
  form->btn_stop->hide();
  form->btn_filter->hide();
  return 0;
}

// While a scan runs; after it the bar and the status keep where it ended.
void recovery_window_c::on_progress() {
  if (!scan_running) return;
  band.set_progress(current()->get_progress());
  scan_seconds = scan_clock.elapsed() / 1000;
  if (scan_kind == 2) show_found();
  update();
}

// Deep-scan finds go into the tree while the scan runs. The tree is built anew from every row each
// time, so at most once a second, and less often while building it takes long.
void recovery_window_c::show_found() {
  if (found_clock.isValid() && found_clock.elapsed() < found_every) return;
  const QList<scan_row_s> found = session.take_found();
  if (found.isEmpty()) return;
  found_clock.start();
  browser->add_found(found);
  found_every = std::max<qint64>(1000, 5 * found_clock.elapsed());
  found_clock.start();
}

void recovery_window_c::on_pause_clicked() {
  if (session.running()) {
    const bool pause = !session.progress().paused;
    session.pause(pause);
    phase = pause ? scan_phase_e::paused : scan_phase_e::running;
    set_button_text("btn_pause", pause ? "btn_resume" : "btn_pause");
    update();
  } else if (restart_scan() == 0) {
    form->btn_stop->show();
  }
}

void recovery_window_c::on_stop_clicked() {
  session.stop();
  form->btn_stop->hide();
}

// Only the end of the scan the page started counts: a scan cancelled and waited for by
// abort_scan still delivers its end later.
void recovery_window_c::on_scan_ended(const scan_outcome_s& outcome) {
  if (!scan_running || outcome.run != scan_run) return;
  finish_scan(outcome);
}

void recovery_window_c::finish_scan(const scan_outcome_s& outcome) {
  set_button_text("btn_pause", "btn_scan_again");
  phase = outcome.end == scan_end_e::finished  ? scan_phase_e::finished
          : outcome.end == scan_end_e::stopped ? scan_phase_e::stopped
          : outcome.end == scan_end_e::failed  ? scan_phase_e::failed
                                               : scan_phase_e::idle;
  form->btn_stop->hide();
  const bool cancelled = outcome.end == scan_end_e::cancelled;
  bool found = false;
  if (cancelled) {
    clear_results();
    current()->reset();
  } else {
    // A scan that stopped or broke off shows where it got to, not the volume's end.
    band.set_progress(outcome.bytes_total ? double(outcome.bytes_read) / double(outcome.bytes_total) : 1.0);
    found = show_results();
    if (scan_kind == 2) form->btn_filter->show();
  }
  scan_running = false;
  form->btn_recovery->setEnabled(true);
  scan_seconds = scan_clock.elapsed() / 1000;
  animation.stop();
  update();
  if (cancelled) return;
  if (outcome.end == scan_end_e::failed)
    page_message(this, language_text(outcome.failure.key).arg(outcome.failure.reason));
  if (scan_kind == 2) autosave.report(outcome, current()->get_found_count());
  if (found || outcome.end == scan_end_e::stopped || deep_mode || !isVisible()) return;
  if (page_message(this, language_text("deep_scan_query"), QMessageBox::Yes | QMessageBox::No) ==
      QMessageBox::Yes) {
    current()->reset();
    deep_mode = true;
    restart_scan();
  }
}

// A new scan's results come unfiltered, with no file checked.
bool recovery_window_c::show_results() {
  const bool found = browser->show_scan(*current(), scan_kind == 2);
  files_listed = browser->file_count();
  const auto ranges = current()->unreadable_ranges();
  unreadable_line->setText(unreadable_line_text(ranges));
  unreadable_line->setToolTip(unreadable_line_tooltip(ranges));
  unreadable_line->setVisible(!ranges.empty());
  return found;
}

// Empties tree and list and waits for the preview: the engine may be reset or scan again.
void recovery_window_c::clear_results() {
  browser->clear();
  unreadable_line->hide();
}

void recovery_window_c::reset_buttons() {
  set_button_text("btn_pause", "btn_pause");
  form->btn_pause->show();
  form->btn_stop->show();
}

void recovery_window_c::on_save_result_clicked() { save_scan_file(this, *current(), volume); }

// The whole scan as CSV, or under a filter every passing file as the list shows them (sorted);
// like a recovery, not onto the volume being recovered unless the user says so.
void recovery_window_c::on_save_list_clicked() {
  if (browser->has_scan()) save_row_list(this, browser->rows_to_save(), volume);
}

QRect recovery_window_c::preview_frame() const {
  const preview_pane_c* pane = browser->splitter()->pane();
  return QRect(pane->mapTo(this, QPoint()), pane->size());
}

QList<recovery_item_s> recovery_window_c::rows() const { return browser->rows(); }

QString recovery_window_c::status_line() { return status().read; }

scan_status_s recovery_window_c::status() const {
  scan_progress_s p = session.progress();
  if (!session.engine() && volume) p.bytes_total = volume->total_bytes;
  if (!scan_running && phase != scan_phase_e::idle) p.bytes_done = session.outcome().bytes_read;
  return scan_status(deep_mode && volume, p, phase, current()->get_read_count());
}

void recovery_window_c::paintEvent(QPaintEvent*) {
  if (!isVisible()) return;
  QPainter painter(this);
  status_band_c::shown_s shown;
  shown.status = status();
  shown.found = scan_running ? current()->get_found_count() : files_listed;
  shown.seconds = scan_running || scan_seconds > 0 ? scan_seconds : -1;
  shown.text_right = form->btn_pause->x();
  band.paint(painter, width(), shown);
}

void recovery_window_c::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int w = width(), h = height();
  form->btn_filter->setGeometry(w - 150, 29, 120, 30);  // wide enough for its text
  form->btn_back->move(200, h - 49);
  form->btn_recovery->move(w - 300, h - 49);
  form->tv_dirtree->setGeometry(10, 79, 193, h - 137);
  browser->splitter()->setGeometry(212, 79, w - 222,
                                   h - 136);  // the list's bottom 57 pixels above the page's
  form->btn_stop->move(form->btn_pause->geometry().right() + 30, form->btn_pause->y());
  autosave.place(QRect(360, 59, w - 380, 13));  // under Pause and Stop, inside the status band
  // Between Back and Recover, where it says what Recover would write.
  const int after_back = form->btn_back->geometry().right() + 10;
  browser->ticked()->setGeometry(after_back, h - 52, form->btn_recovery->x() - 10 - after_back, 36);
  // Right of the buttons, so it never covers the scan file's line below them.
  const int after_stop = std::max(560, form->btn_stop->geometry().right() + 10);
  unreadable_line->setGeometry(after_stop, 24, w - after_stop - 15, 32);
}

// Writes every checked file of the scan, the ones a filter or another folder hides too.
void recovery_window_c::on_recovery_clicked() {
  if (scan_running) return;
  QList<scan_row_s> chosen = browser->checked_rows();
  if (browser->list_empty() && chosen.isEmpty()) return;
  if (chosen.isEmpty()) {
    page_message(this, language_text("recovery_check_warning"));
    return;
  }
  writes->start(*current(), std::move(chosen), browser->table(), volume);
}

void recovery_window_c::on_tree_menu(const QPoint& at) {
  const QModelIndex index = form->tv_dirtree->indexAt(at);
  if (!index.isValid() || scan_running) return;
  QMenu menu(this);
  QAction* recover = menu.addAction(language_text("menu_recover_folder"));
  if (menu.exec(form->tv_dirtree->viewport()->mapToGlobal(at)) == recover) on_recover_folder(index);
}

// The folder's whole subtree, whatever the filter shows of it, written with its folders.
void recovery_window_c::on_recover_folder(const QModelIndex& index) {
  QList<scan_row_s> chosen = browser->folder_rows(index);
  if (!chosen.isEmpty()) writes->start(*current(), std::move(chosen), browser->table(), volume);
}
