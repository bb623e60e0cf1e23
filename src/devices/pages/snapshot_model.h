#pragma once
#include <QAbstractListModel>
#include <QVariant>

#include "devices/published_list.h"

// A one-column list model over one published device list. It keeps the snapshot it was made
// over, so the rows never change under the view; new data means a new model. The display role
// holds a copy of the row's record.
template <class T>
class snapshot_model_c : public QAbstractListModel {
 public:
  explicit snapshot_model_c(list_snapshot<T> list, QObject* parent = nullptr)
      : QAbstractListModel(parent), items(std::move(list)) {}

  int rowCount(const QModelIndex& parent = QModelIndex()) const override {
    return parent.isValid() || !items ? 0 : int(items->size());
  }
  QVariant data(const QModelIndex& index, int role) const override {
    const T* row = item(index.row());
    if (!index.isValid() || role != Qt::DisplayRole || !row) return QVariant();
    return QVariant::fromValue(*row);
  }

  // The record of a row, null outside the list; valid as long as the model lives.
  const T* item(int row) const {
    return items && row >= 0 && size_t(row) < items->size() ? &(*items)[size_t(row)] : nullptr;
  }
  const list_snapshot<T>& snapshot() const { return items; }

 private:
  list_snapshot<T> items;
};
