#include "shell/warning_box.h"

#include <QPixmap>

#include "text/language.h"

int show_warning(QWidget* parent, const QString& title, const QByteArray& key, QMessageBox::StandardButtons buttons) {
  QMessageBox box(QMessageBox::Warning, title, language_text(key), buttons, parent);
  box.setIconPixmap(QPixmap(":/images/top.ico"));
  return box.exec();
}
