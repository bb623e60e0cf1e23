#pragma once
#include <QString>

// Style sheet giving a QPushButton three pictures (normal, hover, pressed); paths without the ':'.
QString button_style(const QString& normal, const QString& hover, const QString& pressed);
