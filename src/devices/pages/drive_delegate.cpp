#include "devices/pages/drive_delegate.h"

#include <QPainter>

#include "devices/drive_item.h"
#include "devices/pages/device_row_painting.h"
#include "text/language.h"
#include "text/size_text.h"

namespace {
constexpr double size_column = 0.5;
constexpr double number_column = 0.85;
}  // namespace

void drive_delegate_c::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
  const QVariant data = index.data();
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
      const int after = x + 70 + painter->fontMetrics().horizontalAdvance(d.path);
      device_rows::draw_unreadable(
          painter, QRect(after, y, x + int(w * size_column) + 60 - after, row.height()), d.read_error);
      painter->setPen(Qt::black);
    }
    painter->drawText(x + int(w * size_column + 70), y + 20, format_size(d.size));
    painter->drawText(x + int(w * number_column + 15), y + 20, QString::asprintf("%d", index.row()));
  }
  painter->restore();
}

QSize drive_delegate_c::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
  return QSize(option.rect.width(), device_rows::row_height);
}
