/*
 * Builds its rows once, in the constructor, by passing the finds, drive size and table limits to
 * plan_partition_table; data() then serves each row's find or its skip reason by role.
 */
#include "partition/pages/partition_model_c.h"

partition_model_c::partition_model_c(const QList<partition_item_s>& finds, uint64_t drive_sectors,
                                     const table_limits_s& limits, QObject* parent)
    : QAbstractListModel(parent), rows(plan_partition_table(finds, drive_sectors, limits)) {}

int partition_model_c::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(rows.size());
}

QVariant partition_model_c::data(const QModelIndex& index, int role) const {
  // Invalid or out-of-range rows give an empty QVariant.
  if (!index.isValid() || index.row() >= rows.size()) return {};
  const planned_find_s& row = rows[index.row()];
  if (role == Qt::DisplayRole) return QVariant::fromValue(row.find);
  if (role == skip_role) return int(row.skip);
  return {};
}
