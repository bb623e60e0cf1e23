#include <QApplication>
#include <QWidget>

#include "platform/single_instance.h"
#include "shell/settings.h"

int main(int argc, char* argv[]) {
  if (!platform::acquire_single_instance("Tovadrin")) return -1;
  load_settings();
  QApplication app(argc, argv);
  QWidget window(nullptr, Qt::FramelessWindowHint);
  window.resize(800, 600);
  window.show();
  return app.exec();
}
