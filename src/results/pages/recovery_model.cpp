#include "results/pages/recovery_model.h"

#include <algorithm>

#include "engines/scan_row.h"
#include "text/language.h"

recovery_item_s recovery_item_s::from_row(const scan_row_s& row, int source) {
  recovery_item_s item;
  item.name = row.name;
  item.size = row.size;
  item.date1 = row.modified;
  item.date2 = row.created;
  item.location = row.id;
  item.flags = row.flags;
  item.source = source;
  item.condition = row.condition;
  item.short_name = row.short_name;
  const qsizetype slash = row.path.lastIndexOf(u'/');
  item.folder = slash > 0 ? row.path.left(slash) : slash == 0 ? QStringLiteral("/") : QStringLiteral("?");
  return item;
}

recovery_model_c::recovery_model_c(QList<recovery_item_s>* rows, QObject* parent)
    : QAbstractTableModel(parent), rows_(rows) {
  static const int registered = qRegisterMetaType<recovery_item_s>("recovery_item_s");
  (void)registered;
}

int recovery_model_c::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(rows_->size());
}

int recovery_model_c::columnCount(const QModelIndex&) const { return column_count; }

const char* recovery_model_c::column_key(int column) {
  static const char* const keys[] = {nullptr,
                                     "recovery_name",
                                     "drive_size",
                                     "recovery_date1",
                                     "recovery_date2",
                                     "recovery_condition_column",
                                     "recovery_folder_column"};
  return column >= 0 && column < column_count ? keys[column] : nullptr;
}

QVariant recovery_model_c::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rows_->size()) return {};
  const recovery_item_s& item = rows_->at(index.row());
  if (role == Qt::DisplayRole) return QVariant::fromValue(item);
  if (role != Qt::ToolTipRole) return {};
  QString tip;
  if (index.column() == condition_column) tip = language_text(condition_key(item.condition));
  if (index.column() == folder_column) tip = item.folder;
  if (index.column() == name_column && !item.short_name.isEmpty())
    tip = language_text("recovery_short_name").arg(item.short_name);
  if (item.damaged && (index.column() == name_column || index.column() == condition_column))
    tip += (tip.isEmpty() ? "" : "\n") + language_text("recovery_damaged_mark").arg(item.damaged);
  return tip.isEmpty() ? QVariant() : QVariant(tip);
}

QVariant recovery_model_c::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= column_count)
    return {};
  return section == 0 ? QString("checkbox") : language_text(column_key(section));
}

void recovery_model_c::set_checked(int row, bool value) {
  if (row < 0 || row >= rows_->size()) return;
  (*rows_)[row].checked = value;
  emit dataChanged(index(row, 0), index(row, 0));
}

void recovery_model_c::sort_by_column(int column) {
  if (column < 0 || column >= column_count) return;
  const bool ascending = (sort_ascending_[column] = !sort_ascending_[column]);
  auto by = [&](auto key) {
    std::stable_sort(rows_->begin(), rows_->end(), [&](const recovery_item_s& a, const recovery_item_s& b) {
      return ascending ? key(a) < key(b) : key(b) < key(a);
    });
  };
  switch (column) {
    case 1:
      by([](const recovery_item_s& r) { return r.name; });
      break;
    case 2:
      by([](const recovery_item_s& r) { return r.size; });
      break;
    case 3:
      by([](const recovery_item_s& r) { return r.date1; });
      break;
    case 4:
      by([](const recovery_item_s& r) { return r.date2; });
      break;
    case 5:
      by([](const recovery_item_s& r) { return r.condition; });
      break;
    case 6:
      by([](const recovery_item_s& r) { return r.folder; });
      break;
    default:
      return;
  }
  if (!rows_->isEmpty()) emit dataChanged(index(0, 0), index(int(rows_->size()) - 1, column_count - 1));
}
