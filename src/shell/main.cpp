#include <QApplication>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "devices/volume_discovery.h"
#include "platform/drive_list.h"
#include "platform/single_instance.h"
#include "shell/init.h"
#include "shell/instance_channel.h"
#include "shell/main_window.h"
#include "shell/qt_translations.h"
#include "text/language.h"
#include "text/settings.h"

namespace {

const char usage[] =
    "usage: tovadrin [IMAGE...]\n"
    "\n"
    "Finds deleted files on FAT and NTFS volumes, carves files out of raw sectors and searches\n"
    "disks for lost partitions, in a window. Each IMAGE (a disk image file) is attached as a\n"
    "drive: its partitions are listed with the other volumes.\n"
    "\n"
    "Options: --help, --version. tovadrin-cli does the same without a window.\n";

// --help and --version answer without a display and without taking the single-instance lock.
// Returns the exit code when one of them was given, else -1.
int answer_info_option(int argc, char* argv[]) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(usage, stdout);
      return 0;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("tovadrin %s\n", TOVADRIN_VERSION);
      return 0;
    }
  }
  return -1;
}

// Disk images named on the command line become drives before discovery runs, so their
// partitions are listed with the rest. One that cannot be read is reported and left out.
void attach_images(const QStringList& arguments) {
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    std::string error;
    if (platform::attach_image(arguments[i].toStdString(), &error) < 0) {
      std::fprintf(stderr, "tovadrin: %s\n", error.c_str());  // the error names the path
    }
  }
}

}  // namespace

int main(int argc, char* argv[]) {
  if (int code = answer_info_option(argc, argv); code >= 0) return code;
  if (!platform::acquire_single_instance("Tovadrin")) {
    // Another copy runs: it gets the images and comes to the front; -1 when it does not answer.
    QCoreApplication app(argc, argv);
    return instance_channel_c::send(QCoreApplication::arguments().mid(1)) ? 0 : -1;
  }
  std::signal(SIGXFSZ, SIG_IGN);  // a file-size limit fails a write (reported) instead of ending the program
  load_settings();                // settings and language table before any window exists
  QApplication app(argc, argv);
  // Desktops match the window to its menu entry (name, icon) by this id.
  QGuiApplication::setDesktopFileName(QStringLiteral("org.tovadrin.Tovadrin"));
  load_qt_translations(language_code());
  register_device_types();
  attach_images(QApplication::arguments());
  int result = 0;
  bool restart = false;
  {
    main_window_c window;
    instance_channel_c channel;
    QString channel_error;
    if (!channel.listen(&channel_error))
      std::fprintf(stderr, "tovadrin: a second start cannot reach this window: %s\n",
                   qPrintable(channel_error));
    QObject::connect(&channel, &instance_channel_c::images_received, &window, &main_window_c::open_images);
    init_c init;
    QObject::connect(&init, &init_c::init_finished, &window, &main_window_c::on_init_finished);
    init.start(QThread::InheritPriority);
    window.show();
    result = app.exec();
    // The window may close while discovery still runs: let it finish rather than destroy a
    // running thread.
    init.wait();
    restart = window.restart_wanted();
  }
  if (restart) platform::restart_program(argv);
  return result;
}
