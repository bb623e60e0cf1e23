/*
 * Paints each volume-list row from the volume_item_s in its display role: an empty display_path
 * marks the header, and any other item is a volume row. Column lines sit at 32% and 85% of the row
 * width. Every text and box position is an offset from those shares, so the header titles line up
 * with the volume values at any width.
 */
#include "devices/pages/volume_delegate.h"

#include <QPainter>

#include "devices/pages/device_row_painting.h"
#include "devices/volume_item.h"
#include "devices/volume_text.h"
#include "text/language.h"
#include "text/size_text.h"

namespace {

constexpr double size_column = 0.32;
constexpr double file_system_column = 0.85;

void draw_header(QPainter* painter, const QRect& row) {
  const int w = row.width(), x = row.left(), y = row.top();
  painter->fillRect(row, device_rows::header_fill);
  device_rows::draw_column_lines(painter, row, 0, size_column, file_system_column);
  painter->setFont(QFont("Arial", 10));
  painter->setPen(Qt::black);
  painter->drawText(x + 60, y + 20, language_text("volume_logical_drives"));
  painter->drawText(x + int(w * size_column + 165), y + 20, language_text("drive_size"));
  painter->drawText(x + int(w * file_system_column + 15), y + 20, language_text("partition_fs"));
}

// The bar's filled length is the used share; an unmounted volume's free space is unknown, so its
// bar stays empty and only its size is written.
void draw_volume(QPainter* painter, const QRect& row, const volume_item_s& v) {
  const int w = row.width(), x = row.left(), y = row.top();
  device_rows::draw_column_lines(painter, row, y, size_column, file_system_column);
  painter->drawPixmap(x + 20, y + 5, QPixmap(":/images/partition_search/drives.png"));
  painter->setFont(QFont("Arial", 8));
  painter->setPen(Qt::black);
  // A long mount path is shortened in its middle rather than run into the size column.
  const QString name = volume_display_name(v, language_text("local_disk"));
  // The name starts at x+45 and gets the size share less 50 pixels, so at width 1000 it has 270
  // pixels and ends before the line at 320.
  painter->drawText(x + 45, y + 20,
                    painter->fontMetrics().elidedText(name, Qt::ElideMiddle, int(w * size_column) - 50));

  if (!v.readable) {
    // The notice takes the place of the bar and sizes: at width 1000 it starts at x+330 and is 510
    // pixels wide.
    device_rows::draw_unreadable(
        painter, QRect(x + int(w * size_column) + 10, y, int(w * 0.53) - 20, row.height()), v.read_error);
    painter->setPen(Qt::black);
    painter->drawText(x + int(w * file_system_column + 20), y + 20, v.file_system);
    return;
  }
  // At width 1000 the bar is 530-170 = 360 pixels, from x+330, leaving the sizes to start at
  // x+700.
  const double bar_width = w * 0.53 - 170;
  painter->setPen(QColor(139, 184, 241));
  painter->drawRect(x + int(w * size_column + 10), y + 5, int(bar_width), 20);
  const bool known = volume_free_space_known(v);
  // A zero total would divide by zero, and unknown free space has no share, so either case leaves
  // the bar empty.
  if (v.total_bytes != 0 && known) {
    const float free_share = float(v.free_bytes) / float(v.total_bytes);
    const QPixmap red(":/images/partition_search/red.png");
    // At most a fifth free turns the strip red: 20 free of 100 gives 0.2, red; 25 of 100 gives
    // 0.25, green, filled (1-0.25)*360-2 = 268 pixels wide at width 1000.
    const QPixmap strip = free_share <= 0.2f ? red : QPixmap(":/images/partition_search/green.png");
    // Putting the brush origin at the strip's top makes the pixmap tiles start at the same place
    // in every row.
    painter->setBrushOrigin(0, y + 6);
    painter->fillRect(x + int(w * size_column + 11), y + 6, int((1 - free_share) * bar_width - 2),
                      red.height() + 1, QBrush(strip));
  }
  painter->setPen(Qt::black);
  const QString sizes =
      known ? format_size(v.free_bytes) + language_text("recovery_free") + format_size(v.total_bytes)
            : format_size(v.total_bytes);
  painter->drawText(x + int(w * size_column + bar_width + 20), y + 20, sizes);
  painter->drawText(x + int(w * file_system_column + 20), y + 20, volume_file_system_text(v));
}

}  // namespace

void volume_delegate_c::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
  const QVariant data = index.data();
  if (data.metaType() != QMetaType::fromType<volume_item_s>()) {
    QStyledItemDelegate::paint(painter, option, index);
    return;
  }
  const volume_item_s v = data.value<volume_item_s>();
  painter->save();
  device_rows::fill_row(painter, option, index.row());
  if (v.display_path.isEmpty()) {
    draw_header(painter, option.rect);
  } else {
    draw_volume(painter, option.rect, v);
  }
  painter->restore();
}

QSize volume_delegate_c::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
  return QSize(option.rect.width(), device_rows::row_height);
}
