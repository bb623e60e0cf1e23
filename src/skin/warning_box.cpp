#include "skin/warning_box.h"

#include <QPixmap>

#include "text/language.h"

int show_warning(QWidget* parent, const QString& title, const QByteArray& key, QMessageBox::StandardButtons buttons) {
  return show_warning_text(parent, title, language_text(key), buttons);
}

int show_warning_text(QWidget* parent, const QString& title, const QString& text, QMessageBox::StandardButtons buttons) {
  QMessageBox box(QMessageBox::Warning, title, text, buttons, parent);
  box.setIconPixmap(QPixmap(":/images/top.ico"));
  return box.exec();
}
