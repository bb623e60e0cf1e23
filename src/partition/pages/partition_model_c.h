#pragma once
#include <QAbstractListModel>
#include <QList>

#include "partition/table_plan.h"

// The finds of a partition search, one row each, as a snapshot made when the model is built: the
// page builds a new model on every find. Each row carries the find and whether it goes into the
// rewritten table (and why not), judged against the drive's size and what the table (MBR or GPT)
// can hold.
class partition_model_c : public QAbstractListModel {
  Q_OBJECT

 public:
  partition_model_c(const QList<partition_item_s>& finds, uint64_t drive_sectors,
                    const table_limits_s& limits, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  // Qt::DisplayRole: the partition_item_s; skip_role: its skip_reason_e as an int.
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

  static constexpr int skip_role = Qt::UserRole + 1;

 private:
  QList<planned_find_s> rows;
};
