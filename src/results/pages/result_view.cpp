#include "results/pages/result_view.h"

#include "results/scan_rows.h"

void result_view_c::set_rows(scan_snapshot rows) {
  rows_ = std::move(rows);
  checked_.clear();
  damaged_.clear();
  set_filter(filter_);
}

void result_view_c::set_filter(const scan_filter_s& filter) {
  filter_ = filter;
  filtering_ = !filter.empty();
  matches_ = filtering_ && rows_ ? scan_filter_c(filter).apply(*rows_) : filter_result_s{};
}

TreeModel* result_view_c::make_tree(QObject* parent) const {
  return TreeModel::build(rows_, parent, filtering_ ? &matches_.files : nullptr);
}

void result_view_c::collect(const TreeNode* node, QList<int>* files) const {
  *files += node->files;
  for (const TreeNode* child : node->child_nodes) collect(child, files);
}

QList<recovery_item_s> result_view_c::items(const TreeNode* node) const {
  QList<recovery_item_s> items;
  if (!node || !rows_) return items;
  QList<int> files;
  if (filtering_)
    collect(node, &files);
  else
    files = node->files;
  items.reserve(files.size());
  for (int source : files) items << recovery_item_s::from_row(rows_->at(source), source);
  return items;
}

void result_view_c::set_checked(uint64_t id, bool checked) {
  if (checked)
    checked_.insert(id);
  else
    checked_.remove(id);
}

QList<scan_row_s> result_view_c::checked_rows() const {
  QList<scan_row_s> chosen;
  if (!rows_ || checked_.isEmpty()) return chosen;
  for (const scan_row_s& row : *rows_)
    if (!row.directory && checked_.contains(row.id)) chosen << row;
  return chosen;
}

result_view_c::checked_total_s result_view_c::checked_total() const {
  checked_total_s total;
  if (!rows_ || checked_.isEmpty()) return total;
  for (const scan_row_s& row : *rows_)
    if (!row.directory && checked_.contains(row.id)) ++total.files, total.bytes += row.size;
  return total;
}

QList<scan_row_s> result_view_c::listed_rows() const {
  QList<scan_row_s> listed;
  if (!rows_) return listed;
  if (filtering_) {
    for (int source : matches_.files) listed << rows_->at(source);
    return listed;
  }
  for (const scan_row_s& row : *rows_)
    if (!row.directory) listed << row;
  return listed;
}

QList<scan_row_s> result_view_c::rows_of(const QList<recovery_item_s>& items) const {
  QList<scan_row_s> rows;
  if (!rows_) return rows;
  for (const recovery_item_s& item : items)
    if (item.source >= 0 && item.source < rows_->size()) rows << rows_->at(item.source);
  return rows;
}

// A folder with an id is the core's selection of its subtree; a folder known only by name (the
// file-type folders of a deep scan) takes the files whose folder names begin with its own.
QList<scan_row_s> result_view_c::folder_rows(const TreeNode* node) const {
  QList<scan_row_s> chosen;
  if (!node || !rows_ || !node->parent) return chosen;
  QString error;
  if (!node->parent->parent) return rows_to_write(*rows_, {}, true, &error);  // "/"
  if (node->id) {
    chosen = rows_to_write(*rows_, {*node->id}, false, &error);
    if (error.isEmpty()) return chosen;  // else the folder has no row of its own: by its names
  }
  QStringList names;
  for (const TreeNode* at = node; at->parent && at->parent->parent; at = at->parent) names.prepend(at->name);
  for (const scan_row_s& row : *rows_)
    if (!row.directory && row.folders.mid(0, names.size()) == names) chosen << row;
  return chosen;
}

void result_view_c::mark_damaged(uint64_t id, uint64_t bytes) {
  if (bytes)
    damaged_.insert(id, bytes);
  else
    damaged_.remove(id);
}
