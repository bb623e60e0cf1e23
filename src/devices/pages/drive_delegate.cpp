/*
 * Paints each drive-list row from the drive_item_s in its display role. An item whose geometry
 * tests false is the header, and any other item is a drive row with its path, then an unreadable
 * notice or SMART line, then size and number. Text positions are offsets from fixed shares of the
 * row width, so the titles line up with the values.
 */
#include "devices/pages/drive_delegate.h"

#include <QPainter>

#include "devices/drive_item.h"
#include "devices/pages/device_row_painting.h"
#include "text/language.h"
#include "text/size_text.h"

namespace {
constexpr double size_column = 0.5;
constexpr double number_column = 0.85;

// The drive's SMART line after its path: grey when all is well or unknown, dark red when the
// drive should be imaged before it is scanned.
void draw_health(QPainter* painter, const drive_item_s& d, const QRect& column) {
  // The SMART text starts 20 pixels after the drawn path; when the path already fills the column
  // nothing is drawn.
  const int after_path = painter->fontMetrics().horizontalAdvance(d.path) + 20;
  const QRect space = column.adjusted(after_path, 0, 0, 0);
  if (space.width() <= 0) return;
  painter->save();
  painter->setPen(d.health.image_first() ? QColor(0xb0, 0x10, 0x10) : QColor(0x60, 0x60, 0x60));
  const QString text =
      painter->fontMetrics().elidedText(health_text(d.health), Qt::ElideRight, space.width());
  painter->drawText(space.left(), space.top() + 20, text);
  painter->restore();
}

}  // namespace

void drive_delegate_c::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
  const QVariant data = index.data();
  // Anything that is not a drive record, such as the empty variant of an index outside the list,
  // gets the default painting.
  if (data.metaType() != QMetaType::fromType<drive_item_s>()) {
    QStyledItemDelegate::paint(painter, option, index);
    return;
  }
  const drive_item_s d = data.value<drive_item_s>();
  const QRect& row = option.rect;
  const int w = row.width(), x = row.left(), y = row.top();
  painter->save();
  device_rows::fill_row(painter, option, index.row());
  if (!d.geometry) {
    // The header band is painted over fill_row, so the header looks the same whether or not it is
    // selected.
    painter->fillRect(row, device_rows::header_fill);
    device_rows::draw_column_lines(painter, row, 0, size_column, number_column);
    painter->setFont(QFont("Verdana", 10));
    painter->setPen(Qt::black);
    painter->drawText(x + 60, y + 20, language_text("drive_physical_drives"));
    painter->drawText(x + int(w * size_column + 70), y + 20, tr("Size"));
    painter->drawText(x + int(w * number_column + 15), y + 20, tr("Number"));
  } else {
    painter->setFont(QFont("Verdana", 8));
    painter->setPen(Qt::black);
    painter->drawText(x + 60, y + 20, d.path);
    if (!d.read_error.isEmpty()) {
      // The notice starts 10 pixels past the path and ends 60 pixels past the size line, just
      // before the size text at 70.
      const int after = x + 70 + painter->fontMetrics().horizontalAdvance(d.path);
      device_rows::draw_unreadable(
          painter, QRect(after, y, x + int(w * size_column) + 60 - after, row.height()), d.read_error);
      // draw_unreadable leaves its red pen set, so size and number need black again.
      painter->setPen(Qt::black);
    } else {
      draw_health(painter, d, QRect(x + 60, y, int(w * size_column), row.height()));
    }
    painter->drawText(x + int(w * size_column + 70), y + 20, format_size(d.size));
    // The number is the row index, so with the header at row 0 the first drive shows 1.
    painter->drawText(x + int(w * number_column + 15), y + 20, QString::asprintf("%d", index.row()));
  }
  painter->restore();
}

QSize drive_delegate_c::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
  return QSize(option.rect.width(), device_rows::row_height);
}
