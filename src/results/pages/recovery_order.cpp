#include "results/pages/recovery_order.h"

#include "results/pages/recovery_model.h"

recovery_order_c::recovery_order_c(QObject* parent) : QSortFilterProxyModel(parent) {
  setSortRole(recovery_model_c::sort_role);
  setSortCaseSensitivity(Qt::CaseInsensitive);
  // Rows move only when the user sorts: a tick or a damage mark never reorders equal keys.
  setDynamicSortFilter(false);
}

void recovery_order_c::sort_by_click(int column) {
  if (column <= recovery_model_c::check_column || column >= recovery_model_c::column_count) return;
  const bool flip = sortColumn() == column && sortOrder() == Qt::AscendingOrder;
  sort(column, flip ? Qt::DescendingOrder : Qt::AscendingOrder);
}
