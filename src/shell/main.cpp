#include <QApplication>

#include "platform/single_instance.h"
#include "shell/init.h"
#include "shell/main_window.h"
#include "shell/settings.h"

int main(int argc, char* argv[]) {
  if (!platform::acquire_single_instance("Tovadrin")) return -1;
  load_settings();  // settings and language table before any window exists
  QApplication app(argc, argv);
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
  return result;
}
