#pragma once
#include <QString>
#include <QStringList>

class QPushButton;

// Style sheet giving a QPushButton three pictures (normal, hover, pressed); paths without the ':'.
QString button_style(const QString& normal, const QString& hover, const QString& pressed);

// Makes a page button at least `min_width` wide and wide enough for its text, or for the longest
// of `texts` when the button shows them in turn, so no language's text is cut; 30 pixels high.
void fit_to_text(QPushButton* button, const QStringList& texts = {}, int min_width = 100);
