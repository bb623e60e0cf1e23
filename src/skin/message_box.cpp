#include "skin/message_box.h"

#include <QPixmap>

int show_message(QWidget* parent, const QString& title, const QString& text,
                 QMessageBox::StandardButtons buttons) {
  QMessageBox box(QMessageBox::Warning, title, text, buttons, parent);
  box.setIconPixmap(QPixmap(":/images/top.ico"));
  return box.exec();
}
