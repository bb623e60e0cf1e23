#pragma once
#include <QSortFilterProxyModel>

// The order the file list is shown in: a sort proxy over the list model's raw values, so that a
// sort moves rows (and the view's selection and current row with them) instead of rewriting
// cells. A click on the column that sorts flips its direction; another column sorts ascending.
// Equal keys keep the order they were shown in; names compare without regard to case.
class recovery_order_c : public QSortFilterProxyModel {
  Q_OBJECT

 public:
  explicit recovery_order_c(QObject* parent = nullptr);

  void sort_by_click(int column);
};
