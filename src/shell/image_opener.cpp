#include "shell/image_opener.h"

#include <QFileDialog>
#include <QFileInfo>

#include "devices/drive_discovery.h"
#include "devices/pages/drive_window.h"
#include "devices/pages/volume_window.h"
#include "devices/volume_discovery.h"
#include "platform/drive_list.h"
#include "shell/home_window.h"
#include "shell/main_window.h"
#include "skin/warning_box.h"
#include "text/language.h"

image_opener_c::image_opener_c(main_window_c* main_window) : QObject(main_window), window(main_window) {
  connect(&job, &device_refresh_c::finished, this, &image_opener_c::show_result);
}

void image_opener_c::ask_and_open() {
  // A split E01 set opens from its first segment, so only that one is offered.
  const QString containers = "*.E01 *.e01 *.Ex01 *.qcow2 *.qcow *.vmdk *.vhd *.vhdx *.VHD *.VHDX";
  const QString filter = language_text("open_image_filter") + " (*.img *.dd *.raw *.bin *.iso " + containers +
                         ");;" + language_text("open_image_containers") + " (" + containers + ");;" +
                         language_text("open_image_all_files") + " (*)";
  QFileDialog dialog(window, language_text("menu_open_image"), QString(), filter);
  dialog.setFileMode(QFileDialog::ExistingFile);
  // The frameless skinned window is no parent a desktop's own dialog can attach to.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  open(dialog.selectedFiles().first());
}

bool image_opener_c::open(const QString& path) {
  return job.start([this, file = path.toStdString()] {
    error.clear();
    drive_path = platform::canonical_path(file);
    // An empty file would be attached but never listed, without a word.
    const QFileInfo info(QString::fromStdString(drive_path));
    if (info.isFile() && info.size() == 0) {
      drive_number = -1;
      error = file + ": the file is empty";
      return;
    }
    drive_number = platform::attach_image(file, &error);
    if (drive_number < 0) return;
    // A disk that came or went meanwhile renumbers the images, so the number is asked again
    // after discovery.
    enumerate_volumes();
    enumerate_drives();
    drive_number = platform::find_drive(drive_path);
  });
}

void image_opener_c::show_result() {
  if (drive_number < 0) {
    show_warning_text(window, "Tovadrin",
                      language_text("open_image_warning").arg(QString::fromStdString(error)),
                      QMessageBox::Ok);
    emit opened(false);
    return;
  }
  window->volumes()->set_volume_list(volume_items());
  window->volumes()->select_disk(drive_number);
  window->drives()->show_drive_list(drive_items(), QString::fromStdString(drive_path));
  // From the home page the user goes on where the new volume is; any other page stays.
  if (window->current() == window->home()) window->show_page(1);
  emit opened(true);
}
