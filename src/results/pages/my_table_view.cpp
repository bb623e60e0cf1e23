/*
 * Adds keyboard behaviour to the file list. Space flips the ticks of the selected rows through
 * recovery_model_c, and any key that moves the current row to a different row emits clicked for
 * that row.
 */
#include "results/pages/my_table_view.h"

#include <QAbstractProxyModel>
#include <QKeyEvent>

#include "results/pages/recovery_item.h"
#include "results/pages/recovery_model.h"

void MyQTableView::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
    tick_selected();
    return;
  }
  const QModelIndex before = currentIndex();
  QTableView::keyPressEvent(event);
  const QModelIndex now = currentIndex();
  // Only a change of row counts; moving along the same row emits nothing.
  if (now.isValid() && now.row() != before.row()) emit clicked(now);
}

void MyQTableView::tick_selected() {
  auto* order = qobject_cast<QAbstractProxyModel*>(model());
  // Works with or without a proxy in front, because rows are mapped to the source model before
  // being read or set.
  auto* list = qobject_cast<recovery_model_c*>(order ? order->sourceModel() : model());
  if (!list || !selectionModel()) return;
  QList<int> rows;
  bool all_ticked = true;
  for (const QModelIndex& shown : selectionModel()->selectedRows()) {
    const QModelIndex at = order ? order->mapToSource(shown) : shown;
    if (!at.isValid()) continue;
    rows << at.row();
    all_ticked = all_ticked && list->data(at, Qt::DisplayRole).value<recovery_item_s>().checked;
  }
  if (rows.isEmpty()) return;
  // Example: three rows selected and two ticked. all_ticked is false, so all three get ticked; a
  // second Space unticks all three.
  for (int row : rows) list->set_checked(row, !all_ticked);
}

void MyQTableView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QTableView::currentChanged(current, previous);
  viewport()->update();
}

void MyQTableView::focusInEvent(QFocusEvent* event) {
  QTableView::focusInEvent(event);
  viewport()->update();
}

void MyQTableView::focusOutEvent(QFocusEvent* event) {
  QTableView::focusOutEvent(event);
  viewport()->update();
}
