#include "results/pages/page_message.h"

#include <QPixmap>

int page_message(QWidget* parent, const QString& text, QMessageBox::StandardButtons buttons,
                 QMessageBox::StandardButton fallback) {
  QMessageBox box(QMessageBox::Warning, "Tovadrin", text, buttons, parent,
                  Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
  box.setIconPixmap(QPixmap(":/images/top.ico"));
  if (fallback != QMessageBox::NoButton) {
    box.setDefaultButton(fallback);
    box.setEscapeButton(fallback);
  }
  return box.exec();
}
