#include "skin/warning_box.h"

#include "skin/message_box.h"
#include "text/language.h"

int show_warning(QWidget* parent, const QString& title, const QByteArray& key,
                 QMessageBox::StandardButtons buttons) {
  return show_message(parent, title, language_text(key), buttons);
}

int show_warning_text(QWidget* parent, const QString& title, const QString& text,
                      QMessageBox::StandardButtons buttons) {
  return show_message(parent, title, text, buttons);
}
