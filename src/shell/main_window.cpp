#include "shell/main_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QGridLayout>
#include <QLoggingCategory>
#include <QTimer>

#include "devices/drive_discovery.h"
#include "devices/pages/drive_window.h"
#include "devices/pages/volume_window.h"
#include "devices/volume_discovery.h"
#include "engines/engine_factory.h"
#include "partition/pages/partition_window_c.h"
#include "platform/desktop.h"
#include "results/pages/recovery_window.h"
#include "shell/home_window.h"
#include "shell/image_creator.h"
#include "shell/image_opener.h"
#include "shell/init.h"
#include "skin/message_box.h"
#include "skin/warning_box.h"
#include "text/language.h"
#include "text/settings.h"
#include "ui_MainForm.h"

namespace {
const char* const help_url = "https://tovadrin.org/help/";
const char* const app_title = "Tovadrin";
const char* const window_title = "Quillmere";
}  // namespace

main_window_c::main_window_c(QWidget* parent) : QSkinWidget(parent), form(std::make_unique<Ui::MainForm>()) {
  // The form connects slots by name, and the page-flow slots are named on_click_... without
  // being meant for that: keep Qt from listing each of them on every start.
  QLoggingCategory::setFilterRules("qt.core.qmetaobject.connectslotsbyname=false");
  form->setupUi(this);
  home_page = new home_window_c(this);
  volume_page = new volume_window_c(this);
  volume_page->hide();
  drive_page = new drive_window_c(this);
  drive_page->hide();
  partition_page = new partition_window_c(this);
  partition_page->hide();
  recovery_page = new recovery_window_c(this);
  recovery_page->hide();
  connect(recovery_page, &recovery_window_c::back_clicked, this, &main_window_c::on_click_recovery_back);
  // A rewritten table changes what the drive holds: both lists show it without a Refresh.
  connect(partition_page, &partition_window_c::table_written, this, [this] {
    volume_page->refresh_volumes();
    drive_page->refresh_drives();
  });
  for (QWidget* page : {static_cast<QWidget*>(home_page), static_cast<QWidget*>(volume_page),
                        static_cast<QWidget*>(drive_page), static_cast<QWidget*>(partition_page),
                        static_cast<QWidget*>(recovery_page)}) {
    // Hidden pages keep their place in the cell: the frame composes them too, and a page left
    // at its first size would be drawn over the title band.
    QSizePolicy policy = page->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    page->setSizePolicy(policy);
    form->gridLayout->addWidget(page, 0, 0, 1, 1);
  }
  home_page->raise();
  current_page = home_page;
  QSizePolicy policy = sizePolicy();
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  setWindowIcon(QIcon(":/images/top.ico"));
  opener = new image_opener_c(this);
  connect(opener, &image_opener_c::opened, this, &main_window_c::open_next_image);
  creator = new image_creator_c(this);
}

main_window_c::~main_window_c() = default;

void main_window_c::show_page(int index) {
  QWidget* const pages[] = {home_page, volume_page, drive_page, partition_page, recovery_page};
  if (index < 0 || index >= int(std::size(pages))) return;
  volume_page->show_mode(deep_scan_selected);  // what the next Scan runs, as the top buttons chose
  current_page->hide();
  pages[index]->raise();  // last in the child order, so the frame composes it on top
  current_page = pages[index];
  current_page->show();
  update();
}

void main_window_c::reset_recovery_page() {
  recovery_page->abort_scan();
  recovery_page->leave_page();
}

bool main_window_c::startup_ready() {
  if (init_done.load(std::memory_order_acquire)) return true;
  show_warning(this, app_title, "startup_warning", QMessageBox::Ok);
  return false;
}

bool main_window_c::scan_may_end(const QByteArray& question) {
  if (!recovery_page->may_leave()) return false;  // files are being written and the user keeps on
  if (!scan_running) return true;
  return show_message(this, app_title, language_text(question), QMessageBox::Yes | QMessageBox::No,
                      QMessageBox::No) == QMessageBox::Yes;
}

void main_window_c::closeEvent(QCloseEvent* event) {
  if (!scan_may_end("quit_warning")) {
    event->ignore();
    return;
  }
  reset_recovery_page();
  QSkinWidget::closeEvent(event);
}

// The three top buttons: each may end a running scan, clears the scan page and moves on.
void main_window_c::leave_for(int index, bool change_mode, bool deep) {
  if (!startup_ready() || !scan_may_end()) return;
  if (change_mode) deep_scan_selected = deep;
  reset_recovery_page();
  show_page(index);
}

void main_window_c::on_click_top_undelete() { leave_for(1, true, false); }
void main_window_c::on_click_top_partition() { leave_for(2, false, false); }
void main_window_c::on_click_top_raw() { leave_for(1, true, true); }

void main_window_c::on_click_home_start() {
  if (startup_ready()) show_page(1);
}

void main_window_c::on_click_home_resume() {
  if (!startup_ready()) return;
  if (recovery_page->load_scan_file() != -1) show_page(4);
}

void main_window_c::on_click_volume_back() { show_page(0); }

void main_window_c::on_click_recovery_back() {
  if (!scan_may_end()) return;
  reset_recovery_page();
  show_page(1);
}

void main_window_c::on_click_volume_refresh() { volume_page->refresh_volumes(); }

void main_window_c::on_click_volume_scan() {
  std::optional<volume_item_s> volume = volume_page->selected_volume();
  if (!volume) return;  // the page has said why
  if (volume->device_name.isEmpty()) {
    show_warning(nullptr, window_title, "main_warning2");
    return;
  }
  if (!volume->readable) {
    show_unreadable(volume->device_name, volume->read_error);
    return;
  }
  bool deep = deep_scan_selected;
  // A file system no undelete engine reads is said so, with the deep scan offered in its place.
  if (!deep && engine_kind_for(volume->file_system, false) == engine_kind_e::none) {
    const QString file_system = volume->file_system.isEmpty() ? QStringLiteral("?") : volume->file_system;
    if (show_message(this, app_title,
                     language_text("volume_no_engine_query").arg(volume->device_name, file_system),
                     QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) != QMessageBox::Yes)
      return;
    deep = true;
  }
  if (recovery_page->start_scan(*volume, deep) == 0) show_page(4);
}

void main_window_c::show_unreadable(const QString& name, const QString& reason) {
  show_message(this, app_title, language_text("volume_unreadable_warning").arg(name, reason));
}

// No current row (possible after a refresh) is answered like the list's header row.
void main_window_c::on_click_drive_scan() {
  const drive_item_s* drive = drive_page->selected_drive();
  if (!drive || drive->path.isEmpty()) {
    show_warning(nullptr, window_title, "main_warning1");
    return;
  }
  if (!drive->read_error.isEmpty()) {
    show_unreadable(drive->path, drive->read_error);
    return;
  }
  partition_page->start_search(*drive);
  show_page(3);
}

void main_window_c::on_click_drive_refresh() { drive_page->refresh_drives(); }

void main_window_c::on_click_drive_back() { show_page(0); }

// Back leads to the drive page the search was started from.
void main_window_c::on_click_partition_back() {
  partition_page->stop_search();
  show_page(2);
}

void main_window_c::on_init_finished() {
  volume_page->set_volume_list(volume_items());
  drive_page->set_drive_list(drive_items());
}

void main_window_c::on_click_close() { close(); }

void main_window_c::on_click_help() { platform::open_with_desktop(help_url); }

// The new language is written at once and shows from the next start; the user may restart now
// (a running scan is asked about as on quitting). The texts on screen stay until then.
void main_window_c::on_click_language() {
  auto* entry = qobject_cast<QAction*>(sender());
  if (!entry) return;
  const int index = entry->data().toInt();
  if (index == language_index || index < 0 || size_t(index) >= language_names.size()) return;
  current_language = language_names[size_t(index)];
  language_index = index;
  save_settings();
  if (show_message(this, app_title, language_text("language_restart_query"),
                   QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) != QMessageBox::Yes)
    return;
  restart = true;
  on_click_close();
  if (isVisible()) restart = false;  // the user kept the scan running
}

void main_window_c::open_images(const QStringList& images) {
  if (isMinimized()) showNormal();
  raise();
  activateWindow();
  pending_images += images;
  open_next_image();
}

// One image at a time, and not before discovery has run: the opener lists the drives again.
void main_window_c::open_next_image() {
  if (pending_images.isEmpty() || opener->running()) return;
  if (!init_done.load(std::memory_order_acquire)) {
    QTimer::singleShot(300, this, &main_window_c::open_next_image);
    return;
  }
  opener->open(pending_images.takeFirst());
}

void main_window_c::on_click_open_image() {
  if (startup_ready()) opener->ask_and_open();
}

void main_window_c::on_click_create_image() {
  if (startup_ready()) creator->ask_and_create();
}
