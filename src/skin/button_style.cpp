#include "skin/button_style.h"

#include <QPushButton>

QString button_style(const QString& normal, const QString& hover, const QString& pressed) {
  return QString::asprintf(
      "QPushButton{ border-image: url(:%s); }QPushButton:hover{ border-image: url(:%s);}"
      "QPushButton:pressed{  border-image: url(:%s);}"
      // The pictures have no focus frame: the keyboard's button is the one whose text is underlined.
      "QPushButton:focus{ text-decoration: underline; }",
      normal.toLatin1().constData(), hover.toLatin1().constData(), pressed.toLatin1().constData());
}

void fit_to_text(QPushButton* button, const QStringList& texts, int min_width) {
  constexpr int padding = 24;  // the pictures' rounded ends and a little air
  int width = min_width;
  const QFontMetrics metrics = button->fontMetrics();
  for (const QString& text : texts.isEmpty() ? QStringList{button->text()} : texts)
    width = std::max(width, metrics.horizontalAdvance(text) + padding);
  button->resize(width, 30);
}
