#include "partition/pages/partition_delegate_c.h"

#include <QPainter>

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
  const int w = r.width(), y = r.top() + 20;
  painter->drawText(r.left() + 15, y, QString::number(index.row()));
  painter->drawText(r.left() + int(w * 0.1) + 15, y, find.file_system);
  painter->drawText(r.left() + int(w * 0.2) + 15, y, QString::number(find.start_sector));
  painter->drawText(r.left() + int(w * 0.35) + 15, y, QString::number(find.end_sector));
  painter->drawText(r.left() + int(w * 0.5) + 15, y,
                    format_size((find.end_sector - find.start_sector + 1) * 512));
  painter->drawText(r.left() + int(w * 0.62) + 15, y, find.identity);
  if (skip != skip_reason_e::none) {
    painter->setPen(QColor(200, 30, 30));
    painter->drawText(r.left() + int(w * 0.75) + 15, y, language_text(skip_reason_key(skip)));
  } else if (find.from_backup) {
    painter->setPen(QColor(200, 120, 0));
    painter->drawText(r.left() + int(w * 0.75) + 15, y, language_text("partition_from_backup"));
  }
  painter->restore();
}

QSize partition_delegate_c::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
  return {option.rect.width(), 30};
}
