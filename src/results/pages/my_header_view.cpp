/*
 * Paints the file list's header with a fixed look and maps mouse presses to either the check-all
 * box or sorting by a column. A press within section 0's width toggles check_state and emits
 * check_all. A press further right is matched against the visible sections in their shown order
 * and emits sort_column. title_width uses the same font and indents as paintSection, so a column
 * can be sized to its title.
 */
#include "results/pages/my_header_view.h"

#include <QMouseEvent>
#include <QPainter>

#include "results/pages/recovery_model.h"
#include "text/language.h"

MyHeaderView::MyHeaderView(Qt::Orientation orientation, QWidget* parent)
    : QHeaderView(orientation, parent),
      unchecked_pixmap(":/images/partition_search/check1.png"),
      checked_pixmap(":/images/partition_search/check2.png") {}

QSize MyHeaderView::sizeHint() const {
  QSize size = QHeaderView::sizeHint();
  // The height is a fixed 24 pixels, whatever the base class asks for.
  size.setHeight(24);
  return size;
}

namespace {
QFont title_font() { return QFont("Arial", 8); }
// Titles are indented 15 pixels for columns 0 to 2 and 10 for the rest; paintSection and
// title_width share this.
int title_left(int column) { return column <= 2 ? 15 : 10; }
}  // namespace

int MyHeaderView::title_width(int column) {
  const char* key = recovery_model_c::column_key(column);
  // The extra 16 pixels leave room for the sort triangle, which reaches 4 pixels from the right
  // edge. A column without a title key asks for 0.
  return key ? title_left(column) + QFontMetrics(title_font()).horizontalAdvance(language_text(key)) + 16 : 0;
}

// Borders between two name columns, and the space right of the last, ask for nothing.
void MyHeaderView::mousePressEvent(QMouseEvent* event) {
  const int x = int(event->position().x());
  int left = sectionSize(0);
  if (x <= left) {
    check_state = !check_state;
    emit check_all(check_state);
  } else {
    for (int visual = 1; visual < count(); ++visual) {  // in the order shown, hidden ones left out
      const int column = logicalIndex(visual);
      if (isSectionHidden(column)) continue;
      const int right = left + sectionSize(column);
      // Example: section widths 30, 100 and 80. A press at x up to 30 flips the box, 31 to 129
      // sorts the second column, 130 does nothing, and 131 to 209 sorts the third.
      if ((visual == 1 ? x >= left : x > left) && x < right) {
        emit sort_column(column);
        break;
      }
      left = right;
    }
  }
  update();
  // The base handler still runs after the signals, so the header's own press handling keeps
  // working.
  QHeaderView::mousePressEvent(event);
}

void MyHeaderView::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
  painter->save();
  painter->fillRect(rect, QColor(232, 246, 255));
  painter->setPen(QPen(QColor(211, 231, 255), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
  painter->drawLine(rect.x() - 1, rect.y(), rect.x() - 1, rect.y() + rect.height());
  painter->drawLine(rect.x(), rect.y() + rect.height() - 1, rect.x() + rect.width(),
                    rect.y() + rect.height() - 1);
  painter->setFont(title_font());
  painter->setPen(Qt::black);
  if (logicalIndex == 0) {
    const int side = unchecked_pixmap.width();
    // The box is drawn square, with its side taken from the unchecked picture's width.
    painter->drawPixmap(QRect(rect.x() + 10, rect.y() + 5, side, side),
                        check_state ? checked_pixmap : unchecked_pixmap);
  } else if (const char* key = recovery_model_c::column_key(logicalIndex)) {
    painter->drawText(rect.x() + title_left(logicalIndex), rect.y() + 14, language_text(key));
    if (isSortIndicatorShown() && sortIndicatorSection() == logicalIndex) {
      // A small triangle at the right edge: up for ascending, down for descending.
      const QPointF tip(rect.right() - 8,
                        rect.center().y() + (sortIndicatorOrder() == Qt::AscendingOrder ? -3 : 3));
      const double dy = sortIndicatorOrder() == Qt::AscendingOrder ? 5 : -5;
      painter->setRenderHint(QPainter::Antialiasing);
      painter->setPen(Qt::NoPen);
      painter->setBrush(QColor(80, 110, 160));
      painter->drawPolygon(QPolygonF{tip, tip + QPointF(4, dy), tip + QPointF(-4, dy)});
    }
  }
  painter->restore();
}
