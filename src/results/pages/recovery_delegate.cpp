/*
 * Paints the file list's cells from the recovery_item_s each cell carries in its display role; any
 * other cell gets the stock delegate. paint lays down the band and selection colours, then the
 * column's content: the check picture, elided text or the condition dot from paint_condition.
 * paint_focus then adds its share of the focus frame. The painter is saved and restored around all
 * of it, so the pen and font set here stay inside the cell.
 */
#include "results/pages/recovery_delegate.h"

#include <QDateTime>
#include <QHeaderView>
#include <QPainter>
#include <QTableView>
#include <algorithm>

#include "results/pages/recovery_item.h"
#include "text/size_text.h"

recovery_delegate_c::recovery_delegate_c(QObject* parent)
    : QStyledItemDelegate(parent),
      unchecked_pixmap(":/images/partition_search/check1.png"),
      checked_pixmap(":/images/partition_search/check2.png") {}

// Zero means no date, and a conversion the calendar cannot hold also gives an empty string, so
// such cells draw no text.
QString recovery_delegate_c::date_text(int64_t seconds) {
  if (seconds == 0) return {};
  const QDateTime time = QDateTime::fromSecsSinceEpoch(seconds).toLocalTime();
  return time.isValid() ? time.toString("yyyy-MM-dd") : QString();
}

// A dot in the condition's colour (grey: not rated), and a red warning triangle beside it once a
// write found unreadable sectors in the file.
void recovery_delegate_c::paint_condition(QPainter* painter, const QRect& cell, const recovery_item_s& item) {
  // Indexed by the condition's value; any value past 3 takes the last colour.
  static const QColor colours[] = {QColor(170, 170, 170), QColor(40, 160, 60), QColor(235, 150, 20),
                                   QColor(210, 40, 40)};
  painter->setRenderHint(QPainter::Antialiasing);
  // The dot sits 16 pixels into the cell, centred in height, and the triangle's apex sits 16
  // pixels further right.
  const QPoint centre(cell.x() + 16, cell.center().y());
  painter->setPen(Qt::NoPen);
  painter->setBrush(colours[std::min<size_t>(size_t(item.condition), 3)]);
  painter->drawEllipse(centre, 5, 5);
  if (!item.damaged) return;
  // The apex is 6 pixels above the dot's centre, and the base lies 11 below it and is 12 wide. The
  // white stroke and point inside it form the exclamation mark.
  const QPointF top(cell.x() + 32, centre.y() - 6);
  const QPolygonF triangle{top, top + QPointF(6, 11), top + QPointF(-6, 11)};
  painter->setBrush(QColor(210, 30, 30));
  painter->drawPolygon(triangle);
  painter->setPen(Qt::white);
  painter->drawLine(QPointF(top.x(), top.y() + 3.5), QPointF(top.x(), top.y() + 7));
  painter->drawPoint(QPointF(top.x(), top.y() + 9));
}

// The keyboard's row, while the list has the focus: a dark frame around the whole row, drawn in
// pieces by its cells (top and bottom by each, the sides by the first and last shown column).
void recovery_delegate_c::paint_focus(QPainter* painter, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) {
  const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
  // Only the current row of a view that has the focus gets a frame.
  if (!view || !view->hasFocus() || view->currentIndex().row() != index.row()) return;
  // Outside a table view each cell counts as both first and last, so each draws both sides.
  int first = index.column(), last = index.column();  // the row's first and last shown columns
  if (const auto* table = qobject_cast<const QTableView*>(view)) {
    const QHeaderView* header = table->horizontalHeader();
    first = -1;
    // Walks the header in visual order and skips hidden sections, so moved columns still give the
    // leftmost and rightmost shown ones. For example, with column 0 hidden, column 1 draws the
    // left side.
    for (int visual = 0; visual < header->count(); ++visual) {
      const int column = header->logicalIndex(visual);
      if (header->isSectionHidden(column)) continue;
      if (first < 0) first = column;
      last = column;
    }
  }
  const QRect r = option.rect;
  painter->setPen(QPen(QColor(20, 70, 150), 2));
  painter->setBrush(Qt::NoBrush);
  // The 2-pixel pen straddles the line it draws, so the top and left lines are set one pixel in to
  // stay inside the cell.
  painter->drawLine(r.left(), r.top() + 1, r.right(), r.top() + 1);
  painter->drawLine(r.left(), r.bottom(), r.right(), r.bottom());
  if (index.column() == first) painter->drawLine(r.left() + 1, r.top(), r.left() + 1, r.bottom());
  if (index.column() == last) painter->drawLine(r.right(), r.top(), r.right(), r.bottom());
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
  // Even rows are banded, and a selection paints over the band.
  if (index.row() % 2 == 0) painter->fillRect(option.rect, QColor(241, 250, 255));
  if (option.state & QStyle::State_Selected) painter->fillRect(option.rect, QColor(81, 149, 206));
  painter->setFont(QFont("Segoe UI Symbol", 8));
  const QRect text_rect = option.rect.adjusted(10, 0, 0, 0);
  // The check picture is drawn as a square of its own width, 10 pixels in from the cell's top-left
  // corner.
  const int side = unchecked_pixmap.width();
  QString text;
  switch (index.column()) {
    case 0:
      painter->drawPixmap(QRect(option.rect.x() + 10, option.rect.y() + 10, side, side),
                          item.checked ? checked_pixmap : unchecked_pixmap);
      break;
    case 1:
      text = item.name;
      break;
    case 2:
      text = format_size(item.size);
      break;
    case 3:
      text = date_text(item.date1);
      break;
    case 4:
      text = date_text(item.date2);
      break;
    case 5:
      paint_condition(painter, option.rect, item);
      break;
    case 6:
      text = item.folder;
      break;
  }
  // A damaged file's name turns dark red; restore() puts the pen back for the next cell.
  if (item.damaged && index.column() == 1) painter->setPen(QColor(190, 0, 0));
  if (!text.isEmpty())
    painter->drawText(text_rect, Qt::AlignVCenter | Qt::AlignJustify,
                      painter->fontMetrics().elidedText(text, Qt::ElideMiddle, text_rect.width() - 2));
  // Drawn last, so the frame lies over the fills and the text.
  paint_focus(painter, option, index);
  painter->restore();
}
