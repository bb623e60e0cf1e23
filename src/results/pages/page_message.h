#pragma once
#include <QMessageBox>
#include <QString>

class QWidget;

// A modal message of the scan page with the program's picture as its icon and a text already
// filled in; returns the button chosen. `fallback` is the default button (and the answer to Esc).
int page_message(QWidget* parent, const QString& text, QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                 QMessageBox::StandardButton fallback = QMessageBox::NoButton);
