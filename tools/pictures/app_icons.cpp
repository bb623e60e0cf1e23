// Draws the program's icon into an icon-theme tree (OUTPUT/hicolor/NxN/apps/tovadrin.png) at the
// sizes desktops ask for; the tree is committed under data/icons/ and installed from there.
#include <QDir>
#include <QGuiApplication>
#include <cstdio>

#include "icons.h"

int main(int argc, char* argv[]) {
  QGuiApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: app_icons OUTPUT-FOLDER\n");
    return 2;
  }
  int failures = 0;
  for (int side : {16, 22, 24, 32, 48, 64, 128, 256}) {
    const QString folder = QString("%1/hicolor/%2x%2/apps").arg(QString::fromLocal8Bit(argv[1])).arg(side);
    if (!QDir().mkpath(folder) || !draw_app_icon(side).save(folder + "/tovadrin.png")) {
      std::fprintf(stderr, "cannot write %s/tovadrin.png\n", qPrintable(folder));
      ++failures;
    }
  }
  return failures == 0 ? 0 : 1;
}
