#include <QApplication>
#include <cstdio>

#include "devices/volume_discovery.h"
#include "engines/disk/disk_access.h"
#include "platform/drive_list.h"
#include "platform/single_instance.h"
#include "shell/init.h"
#include "shell/main_window.h"
#include "text/settings.h"

namespace {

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
  if (!platform::acquire_single_instance("Tovadrin")) return -1;
  load_settings();  // settings and language table before any window exists
  QApplication app(argc, argv);
  register_device_types();
  attach_images(QApplication::arguments());
  int result = 0;
  {
    main_window_c window;
    init_c init;
    QObject::connect(&init, &init_c::init_finished, &window, &main_window_c::on_init_finished);
    init.start(QThread::InheritPriority);
    window.show();
    result = app.exec();
    // The window may close while discovery still runs: let it finish rather than destroy a
    // running thread.
    init.wait();
  }
  disk_close_all();  // stops the media poll thread before static destruction
  return result;
}
