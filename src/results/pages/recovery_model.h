#pragma once
#include <QAbstractTableModel>
#include <QList>

#include "results/pages/recovery_item.h"

class result_view_c;

// The file list of the clicked folder: check box, name, size, two dates, the condition and the
// folder (shown while a filter lists files of many folders). Holds the list's items in the order
// they were found; a sort proxy over `sort_role` orders them for the view. Ticks and damage marks
// live in the result view (one store for every list of the scan) and are read from it here.
class recovery_model_c : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum column_e {
    check_column,
    name_column,
    size_column,
    modified_column,
    created_column,
    condition_column,
    folder_column,
    column_count
  };
  // The raw value a column sorts by: name, size, seconds, condition or folder.
  static constexpr int sort_role = Qt::UserRole;
  // The language key of a column's header text; null for the check box column.
  static const char* column_key(int column);

  // `marks` (not owned, may be null) holds the ticks and damage marks.
  recovery_model_c(QList<recovery_item_s> items, result_view_c* marks, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  // Display role: a copy of the row with its tick and damage mark, whatever the column.
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  const QList<recovery_item_s>& items() const { return items_; }
  void set_checked(int row, bool value);
  void set_all_checked(bool value);
  // After the marks changed elsewhere (a write found damage): repaint every row.
  void marks_changed();

 private:
  recovery_item_s shown(int row) const;
  QVariant sort_value(const recovery_item_s& item, int column) const;

  QList<recovery_item_s> items_;
  result_view_c* marks_;
};
