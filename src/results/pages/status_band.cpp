#include "results/pages/status_band.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

#include "text/language.h"

namespace {
// Status, bar and count start right of the animation, which would cover them at x = 90.
constexpr int text_left = 135;
}  // namespace

status_band_c::status_band_c() {
  bar_.set_style(":/images/partition_search/loding_on.png", QColor(226, 240, 253));
}

void status_band_c::paint(QPainter& painter, int width, const shown_s& shown) {
  const QPixmap band(":/images/background/bai.png");
  painter.fillRect(QRect(0, 0, width, band.height()), QBrush(band));
  painter.setPen(QColor(139, 184, 241));
  painter.drawRect(10, 13, width - 20, 60);
  bar_.note = shown.status.state;
  bar_.paint(painter, QRect(text_left, 38, 340 - text_left, 12));
  painter.setPen(Qt::black);
  // The status line ends before the Pause button, in a smaller type where a language needs it.
  const int room = shown.text_right - text_left - 6;
  QFont status_font("Verdana", 10);
  while (QFontMetrics(status_font).horizontalAdvance(shown.status.read) > room && status_font.pointSize() > 7)
    status_font.setPointSize(status_font.pointSize() - 1);
  painter.setFont(status_font);
  painter.drawText(text_left, 30,
                   QFontMetrics(status_font).elidedText(shown.status.read, Qt::ElideRight, room));
  painter.setFont(QFont("Verdana", 10));
  const QString found_text = QString("%1 %2").arg(language_text("recovery_total_files")).arg(shown.found);
  if (shown.seconds >= 0) {
    // The time the scan took, right of the count however long the language makes it.
    const int after_count =
        shown.found > 0 ? text_left + painter.fontMetrics().horizontalAdvance(found_text) + 12 : 0;
    painter.drawText(std::max(280, after_count), 65, clock_text(shown.seconds));
  }
  if (shown.found > 0) {
    painter.setPen(Qt::red);
    painter.drawText(text_left, 65, found_text);
  }
}
