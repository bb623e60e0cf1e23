#include "skin/message_box.h"

#include <QPixmap>

int show_message(QWidget* parent, const QString& title, const QString& text,
                 QMessageBox::StandardButtons buttons, QMessageBox::StandardButton default_button) {
  QMessageBox box(QMessageBox::Warning, title, text, buttons, parent);
  if (default_button != QMessageBox::NoButton) {
    box.setDefaultButton(default_button);
    box.setEscapeButton(default_button);  // Esc gives the safe answer too
  }
  box.setIconPixmap(QPixmap(":/images/top.ico"));
  return box.exec();
}
