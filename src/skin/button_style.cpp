#include "skin/button_style.h"

QString button_style(const QString& normal, const QString& hover, const QString& pressed) {
  return QString::asprintf(
      "QPushButton{ border-image: url(:%s); }QPushButton:hover{ border-image: url(:%s);}"
      "QPushButton:pressed{  border-image: url(:%s);}",
      normal.toLatin1().constData(), hover.toLatin1().constData(), pressed.toLatin1().constData());
}
