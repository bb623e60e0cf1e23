#include "shell/image_creator.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QProgressDialog>
#include <QThread>
#include <chrono>

#include "devices/drive_discovery.h"
#include "shell/image_opener.h"
#include "shell/main_window.h"
#include "skin/warning_box.h"
#include "text/language.h"
#include "text/size_text.h"

namespace {
QString map_of(const QString& image) { return image + ".map"; }
}  // namespace

image_creator_c::image_creator_c(main_window_c* main_window) : QObject(main_window), window(main_window) {}

image_creator_c::~image_creator_c() {
  if (!worker) return;
  disconnect(worker, nullptr, this, nullptr);
  imager->stop();
  worker->wait();
  delete worker;
}

void image_creator_c::ask_and_create() {
  if (running()) return;
  const drive_list drives = drive_items();
  QStringList choices;
  for (const drive_item_s& drive : *drives)
    if (!drive.path.isEmpty()) choices << QString("%1 (%2)").arg(drive.path, format_size(drive.size));
  if (choices.isEmpty()) {
    show_warning_text(window, "Tovadrin", language_text("create_image_no_drive"), QMessageBox::Ok);
    return;
  }
  bool chosen = false;
  const QString choice =
      QInputDialog::getItem(window, language_text("menu_create_image"), language_text("create_image_source"),
                            choices, 0, false, &chosen);
  if (!chosen) return;
  const QString source = choice.left(choice.lastIndexOf(" ("));
  QFileDialog dialog(window, language_text("menu_create_image"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setNameFilter(language_text("open_image_filter") + " (*.img)");
  dialog.setDefaultSuffix("img");
  // The frameless skinned window is no parent a desktop's own dialog can attach to.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  // An existing image is continued from its map, or refused by the imager when it has none.
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  create(source, dialog.selectedFiles().first());
}

bool image_creator_c::create(const QString& source, const QString& image) {
  if (running()) return false;
  imager = std::make_unique<disk_imager_c>();
  QString why;
  if (!imager->open(source, image, map_of(image), &why)) {
    imager.reset();
    show_warning_text(window, "Tovadrin", language_text("create_image_failed").arg(why), QMessageBox::Ok);
    return false;
  }
  source_path = source;
  image_path = image;
  progress = {};
  copied = false;
  error.clear();
  if (!dialog) {
    dialog = new QProgressDialog(window);
    dialog->setWindowTitle(language_text("menu_create_image"));
    dialog->setAutoClose(false);
    dialog->setAutoReset(false);
    dialog->setMinimumDuration(0);
    dialog->setRange(0, 1000);
    dialog->setCancelButtonText(language_text("btn_stop"));
    connect(dialog, &QProgressDialog::canceled, this, [this] {
      if (imager) imager->stop();
    });
  }
  worker = QThread::create([this] {
    QString failure;
    // The imager reports after every block or sector; the dialog hears of it every 100 ms.
    std::chrono::steady_clock::time_point told;
    const bool ok = imager->run(
        [this, &told](const imaging_progress_s& now) {
          {
            QMutexLocker locked(&lock);
            progress = now;
          }
          const auto time = std::chrono::steady_clock::now();
          if (time - told < std::chrono::milliseconds(100)) return;
          told = time;
          QMetaObject::invokeMethod(this, &image_creator_c::show_progress, Qt::QueuedConnection);
        },
        &failure);
    QMutexLocker locked(&lock);
    copied = ok;
    error = failure;
  });
  connect(worker, &QThread::finished, this, &image_creator_c::on_copied);
  dialog->setValue(0);
  show_progress();
  dialog->show();
  worker->start();
  return true;
}

void image_creator_c::show_progress() {
  if (!dialog) return;
  imaging_progress_s now;
  {
    QMutexLocker locked(&lock);
    now = progress;
  }
  dialog->setLabelText(language_text("create_image_progress")
                           .arg(source_path, image_path, format_size(now.rescued), format_size(now.size),
                                format_size(now.failed), format_size(uint64_t(now.bytes_per_second))));
  dialog->setValue(now.size ? int(now.rescued * 1000 / now.size) : 0);
}

// The copy ended: a whole image is attached as a drive before the message; a stopped or failed
// one is not, since it is not yet what the disk holds.
void image_creator_c::on_copied() {
  show_progress();
  dialog->hide();
  worker->deleteLater();
  worker = nullptr;
  const bool whole = copied && !imager->stopped();
  if (whole && window->image_opener()->open(image_path)) {
    connect(window->image_opener(), &image_opener_c::opened, this, &image_creator_c::report,
            Qt::SingleShotConnection);
    return;
  }
  report(false);
}

void image_creator_c::report(bool attached) {
  imaging_progress_s last;
  {
    QMutexLocker locked(&lock);
    last = progress;
  }
  QString text;
  if (!copied) {
    text = language_text("create_image_failed").arg(error);
  } else if (imager->stopped()) {
    text = language_text("create_image_stopped")
               .arg(format_size(last.rescued), format_size(last.size), image_path, map_of(image_path));
  } else {
    text = language_text("create_image_done")
               .arg(image_path, format_size(last.rescued), format_size(last.failed + last.non_tried),
                    map_of(image_path));
    if (attached) text += '\n' + language_text("create_image_attached");
  }
  imager.reset();
  show_warning_text(window, "Tovadrin", text, QMessageBox::Ok);
  emit finished(attached);
}
