/*
 * Paints the parts the volume and drive delegates share: row fills, column lines and the
 * unreadable notice, each within the rect a delegate passes in.
 */
#include "devices/pages/device_row_painting.h"

#include <QPainter>
#include <QStyleOptionViewItem>

#include "text/language.h"

namespace device_rows {

void fill_row(QPainter* painter, const QStyleOptionViewItem& option, int row) {
  // Odd rows keep the view's background; the selection fill comes second so it covers the even
  // fill.
  if (row % 2 == 0) painter->fillRect(option.rect, even_fill);
  if (option.state & QStyle::State_Selected) painter->fillRect(option.rect, selected_fill);
}

QPen column_pen() {
  return QPen(QBrush(QColor(211, 231, 255)), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

void draw_column_lines(QPainter* painter, const QRect& row, int top, double first, double second) {
  painter->setPen(column_pen());
  const int w = row.width(), bottom = row.top() + row.height();
  for (double share : {first, second}) {
    // With a width of 1000, the shares 0.5 and 0.85 put the lines at left+500 and left+850, the
    // product truncated to int.
    const int x = row.left() + int(w * share);
    painter->drawLine(x, top, x, bottom);
  }
}

void draw_unreadable(QPainter* painter, const QRect& box, const QString& reason) {
  // The pen stays dark red on return; both delegates set it back to black before drawing more
  // text.
  painter->setPen(QColor(180, 30, 30));
  const QString text = language_text("volume_unreadable").arg(reason);
  painter->drawText(box, Qt::AlignVCenter | Qt::AlignLeft,
                    painter->fontMetrics().elidedText(text, Qt::ElideRight, box.width()));
}

}  // namespace device_rows
