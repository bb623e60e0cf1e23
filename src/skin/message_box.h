#pragma once
#include <QMessageBox>
#include <QString>

class QWidget;

// The program's message box: modal, the Warning kind with the program's own picture as its icon,
// showing `text`. Returns the button the user chose; with no buttons given, Qt adds OK. Enter
// and Esc press `default_button` when given (a question that may destroy data defaults to No).
int show_message(QWidget* parent, const QString& title, const QString& text,
                 QMessageBox::StandardButtons buttons = QMessageBox::NoButton,
                 QMessageBox::StandardButton default_button = QMessageBox::NoButton);
