/*
 * Paints one row of the partition list: the find's cells at the shared column lefts, then a note,
 * red for a skip reason or orange for a find from a backup, with the skip reason taking
 * precedence.
 */
#include "partition/pages/partition_delegate_c.h"

#include <QPainter>

#include "partition/pages/partition_columns.h"
#include "partition/pages/partition_model_c.h"
#include "text/language.h"
#include "text/size_text.h"

void partition_delegate_c::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
  const auto find = index.data().value<partition_item_s>();
  const auto skip = skip_reason_e(index.data(partition_model_c::skip_role).toInt());
  const QRect& r = option.rect;
  painter->save();
  if (option.state & QStyle::State_Selected) {
    painter->fillRect(r, QColor(81, 149, 206));
  } else if (index.row() % 2 == 0) {
    painter->fillRect(r, QColor(241, 250, 255));
  }
  painter->setFont(QFont("Verdana", 8));
  painter->setPen(Qt::black);
  const int y = r.top() + 20;
  const auto lefts = partition_column_lefts(r.width());
  const QString cells[] = {QString::number(index.row()),
                           find.file_system,
                           QString::number(find.start_sector),
                           QString::number(find.end_sector),
                           format_size((find.end_sector - find.start_sector + 1) * 512),
                           find.identity};
  for (size_t k = 0; k < std::size(cells); ++k) painter->drawText(r.left() + lefts[k], y, cells[k]);
  QString note;
  if (skip != skip_reason_e::none) {
    painter->setPen(QColor(200, 30, 30));
    note = language_text(skip_reason_key(skip));
  } else if (find.from_backup) {
    painter->setPen(QColor(200, 120, 0));
    note = language_text("partition_from_backup");
  }
  // A note too long for its room in the language shown goes on two lines, in a smaller type if
  // need be.
  const QRect room(r.left() + lefts.back(), r.top(), r.right() - 5 - r.left() - lefts.back(), r.height());
  // An empty note measures zero pixels and takes this branch, drawing nothing.
  if (painter->fontMetrics().horizontalAdvance(note) <= room.width()) {
    painter->drawText(room.left(), y, note);
  } else {
    QFont font = painter->font();
    // The font shrinks one point at a time, no lower than 6, until the wrapped text fits the row's
    // height.
    while (font.pointSize() > 6 &&
           QFontMetrics(font).boundingRect(room, Qt::TextWordWrap, note).height() > room.height())
      font.setPointSize(font.pointSize() - 1);
    painter->setFont(font);
    painter->drawText(room, Qt::TextWordWrap | Qt::AlignVCenter, note);
  }
  painter->restore();
}

QSize partition_delegate_c::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
  // The fixed height of 30 pixels matches the baseline drawn 20 pixels below the row's top.
  return {option.rect.width(), 30};
}
