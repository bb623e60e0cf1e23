#pragma once
#include <QByteArray>
#include <QMessageBox>
#include <QString>

class QWidget;

// The program's one kind of message: a modal warning box whose icon is the program's own
// picture, with the text of a language key. Returns the button the user chose. With no buttons
// given, Qt adds OK.
int show_warning(QWidget* parent, const QString& title, const QByteArray& key,
                 QMessageBox::StandardButtons buttons = QMessageBox::NoButton);

// The same box with a text already made (a language text filled in with a reason).
int show_warning_text(QWidget* parent, const QString& title, const QString& text,
                      QMessageBox::StandardButtons buttons = QMessageBox::NoButton);
