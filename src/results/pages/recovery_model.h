#pragma once
#include <QAbstractTableModel>
#include <QList>

#include "results/pages/recovery_item.h"

// The file list of the clicked folder: check box, name, size, two dates, the condition and the
// folder (shown while a filter lists files of many folders). Presents the page's row list (not
// owned); replaced by a new model whenever the page replaces the rows.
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
  // The language key of a column's header text; null for the check box column.
  static const char* column_key(int column);

  explicit recovery_model_c(QList<recovery_item_s>* rows, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  // Display role: a copy of the row, whatever the column.
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  void set_checked(int row, bool value);
  // Each call on a column flips its direction: the first sorts ascending. Columns 1 to 6 sort
  // by name, size, modified, created, condition and folder; equal keys keep their order.
  void sort_by_column(int column);

 private:
  QList<recovery_item_s>* rows_;
  bool sort_ascending_[column_count] = {};
};
