/*
 * Builds list items from a scan's rows or table and serves them to the view as a table model.
 * Items keep their fixed fields, while data() and sort_value() look up ticks and damage in the
 * result view by each item's location. set_checked, set_all_checked and marks_changed write or
 * announce marks and emit dataChanged, so the view repaints.
 */
#include "results/pages/recovery_model.h"

#include "engines/scan_row.h"
#include "results/pages/result_view.h"
#include "results/scan_table.h"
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
  // The folder is the path before the last slash: "/a/b.txt" gives "/a", "/b.txt" gives "/", and a
  // path with no slash gives "?".
  const qsizetype slash = row.path.lastIndexOf(u'/');
  item.folder = slash > 0 ? row.path.left(slash) : slash == 0 ? QStringLiteral("/") : QStringLiteral("?");
  return item;
}

recovery_item_s recovery_item_s::from_table(const scan_table_c& table, int source, const QString& folder) {
  const scan_table_c::row_s& row = table.row(source);
  recovery_item_s item;
  item.name = QString::fromUtf16(row.name);
  item.size = row.size;
  item.date1 = row.modified;
  item.date2 = row.created;
  item.location = row.id;
  item.flags = row.flags;
  item.source = source;
  item.condition = row.condition;
  item.short_name = QString::fromUtf16(row.short_name);
  // The folder comes from the caller, not from the row.
  item.folder = folder;
  return item;
}

recovery_model_c::recovery_model_c(QList<recovery_item_s> items, result_view_c* marks, QObject* parent)
    : QAbstractTableModel(parent), items_(std::move(items)), marks_(marks) {
  // The static registers the type under its name only when the first model is built.
  static const int registered = qRegisterMetaType<recovery_item_s>("recovery_item_s");
  (void)registered;
}

int recovery_model_c::rowCount(const QModelIndex& parent) const {
  // A flat table: only the invisible root has rows.
  return parent.isValid() ? 0 : int(items_.size());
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
  // A column out of range gets null, like the check column.
  return column >= 0 && column < column_count ? keys[column] : nullptr;
}

recovery_item_s recovery_model_c::shown(int row) const {
  // A copy, so the marks are laid over it without changing the stored item. With no marks store,
  // the tick and damage stay as the item holds them.
  recovery_item_s item = items_.at(row);
  if (marks_) {
    item.checked = marks_->checked(item.location);
    item.damaged = marks_->damaged(item.location);
  }
  return item;
}

QVariant recovery_model_c::sort_value(const recovery_item_s& item, int column) const {
  switch (column) {
    case check_column:
      // Sorts by the tick read from the marks; it is false when there is no store.
      return marks_ && marks_->checked(item.location);
    case name_column:
      return item.name;
    case size_column:
      return qulonglong(item.size);
    case modified_column:
      return qlonglong(item.date1);
    case created_column:
      return qlonglong(item.date2);
    case condition_column:
      return int(item.condition);
    case folder_column:
      return item.folder;
    default:
      return {};
  }
}

QVariant recovery_model_c::data(const QModelIndex& index, int role) const {
  // An invalid index or a row past the end gives nothing.
  if (!index.isValid() || index.row() >= items_.size()) return {};
  if (role == sort_role) return sort_value(items_.at(index.row()), index.column());
  // Every column gets the whole item, and the delegate picks the field by column.
  if (role == Qt::DisplayRole) return QVariant::fromValue(shown(index.row()));
  if (role != Qt::ToolTipRole) return {};
  const recovery_item_s item = shown(index.row());
  QString tip;
  if (index.column() == condition_column) tip = language_text(condition_key(item.condition));
  if (index.column() == folder_column) tip = item.folder;
  if (index.column() == name_column && !item.short_name.isEmpty())
    tip = language_text("recovery_short_name").arg(item.short_name);
  // Damage goes on its own line after any other tip. For example, the name column shows the short
  // name on the first line and the damaged byte count on the second.
  if (item.damaged && (index.column() == name_column || index.column() == condition_column))
    tip += (tip.isEmpty() ? "" : "\n") + language_text("recovery_damaged_mark").arg(item.damaged);
  // An empty tip returns an invalid variant, so no tooltip shows.
  return tip.isEmpty() ? QVariant() : QVariant(tip);
}

QVariant recovery_model_c::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= column_count)
    return {};
  // The check column's header text is a fixed string, not a language key.
  return section == 0 ? QString("checkbox") : language_text(column_key(section));
}

void recovery_model_c::set_checked(int row, bool value) {
  // Ignored for a row out of range or when there is no marks store.
  if (row < 0 || row >= items_.size() || !marks_) return;
  marks_->set_checked(items_[row].location, value);
  // Every column of the row repaints.
  emit dataChanged(index(row, 0), index(row, column_count - 1));
}

void recovery_model_c::set_all_checked(bool value) {
  if (!marks_) return;
  // Only this list's items are ticked, not other rows of the scan; one dataChanged afterwards
  // covers them all.
  for (const recovery_item_s& item : items_) marks_->set_checked(item.location, value);
  marks_changed();
}

void recovery_model_c::marks_changed() {
  // Skipped for an empty list, where the last row's index would be invalid.
  if (!items_.isEmpty()) emit dataChanged(index(0, 0), index(int(items_.size()) - 1, column_count - 1));
}
