#include "results/pages/recovery_delegate.h"

#include <QDateTime>
#include <QPainter>

#include "results/pages/recovery_item.h"
#include "text/size_text.h"

recovery_delegate_c::recovery_delegate_c(QObject* parent)
    : QStyledItemDelegate(parent),
      unchecked_pixmap(":/images/partition_search/check1.png"),
      checked_pixmap(":/images/partition_search/check2.png") {}

QString recovery_delegate_c::date_text(int64_t seconds) {
  if (seconds == 0) return {};
  const QDateTime time = QDateTime::fromSecsSinceEpoch(seconds).toLocalTime();
  return time.isValid() ? time.toString("yyyy-MM-dd") : QString();
}

void recovery_delegate_c::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
  const QVariant value = index.data(Qt::DisplayRole);
  if (!value.canConvert<recovery_item_s>()) {
    QStyledItemDelegate::paint(painter, option, index);
    return;
  }
  const recovery_item_s item = value.value<recovery_item_s>();
  painter->save();
  if (index.row() % 2 == 0) painter->fillRect(option.rect, QColor(241, 250, 255));
  if (option.state & QStyle::State_Selected) painter->fillRect(option.rect, QColor(81, 149, 206));
  painter->setFont(QFont("Segoe UI Symbol", 8));
  const QRect text_rect = option.rect.adjusted(10, 0, 0, 0);
  const int side = unchecked_pixmap.width();
  QString text;
  switch (index.column()) {
    case 0:
      painter->drawPixmap(QRect(option.rect.x() + 10, option.rect.y() + 10, side, side),
                          item.checked ? checked_pixmap : unchecked_pixmap);
      break;
    case 1: text = item.name; break;
    case 2: text = format_size(item.size); break;
    case 3: text = date_text(item.date1); break;
    case 4: text = date_text(item.date2); break;
  }
  if (!text.isEmpty()) painter->drawText(text_rect, Qt::AlignVCenter | Qt::AlignJustify, text);
  painter->restore();
}
