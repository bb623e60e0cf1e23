#pragma once
#include <QColor>

class QPainter;
class QPen;
class QRect;
class QString;
class QStyleOptionViewItem;

// What the rows of the volume and drive lists have in common.
namespace device_rows {

constexpr int row_height = 30;
const QColor even_fill(241, 250, 255);
const QColor selected_fill(81, 149, 206);
const QColor header_fill(232, 246, 255);

// Even rows light blue, then a selected row dark blue over that.
void fill_row(QPainter* painter, const QStyleOptionViewItem& option, int row);
// The pen of the column lines.
QPen column_pen();
// Vertical column lines at the given shares of the row's width, from `top` to the row's bottom.
void draw_column_lines(QPainter* painter, const QRect& row, int top, double first, double second);
// In `box`, in dark red and cut to fit: the volume or drive cannot be read, why, and the way to
// get the rights (the administrator entry).
void draw_unreadable(QPainter* painter, const QRect& box, const QString& reason);

}  // namespace device_rows
