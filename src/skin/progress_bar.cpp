#include "skin/progress_bar.h"

#include <QPainter>
#include <algorithm>

void progress_bar_c::set_style(const QString& texture_path, const QColor& background_colour) {
  texture = QPixmap(texture_path);
  texture_brush = QBrush(texture);
  background = background_colour;
  value = 0.0;
}

namespace {
// An engine's progress may overshoot or be garbage before its first block; the bar never
// draws outside its rectangle or shows more than 100%.
double done_fraction(double value) { return value > 0.0 ? std::min(value, 1.0) : 0.0; }  // NaN: 0
}  // namespace

QString progress_bar_c::percent_text(double value) {
  return QString::asprintf("%d%%", int(done_fraction(value) * 100));
}

void progress_bar_c::paint(QPainter& painter, const QRect& rect) const {
  painter.fillRect(rect, background);
  painter.fillRect(QRect(rect.left(), rect.top(), int(rect.width() * done_fraction(value)), rect.height()),
                   texture_brush);
  painter.setPen(Qt::black);
  painter.drawText(rect, Qt::AlignHCenter,
                   note.isEmpty() ? percent_text(value) : percent_text(value) + "  " + note);
}
