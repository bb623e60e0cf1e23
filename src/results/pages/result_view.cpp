/*
 * Keeps one scan's rows for the scan page, along with the filter state, the file ticks and the
 * damage marks. set_rows hands the snapshot to set_filter, which recomputes matches_. make_tree
 * and items use matches_ while a filter is on. checked_rows, checked_total and folder_rows always
 * walk the whole snapshot. Ticks and damage are keyed by file id, not by list row.
 */
#include "results/pages/result_view.h"

void result_view_c::set_rows(scan_snapshot rows, bool keep_marks) {
  rows_ = std::move(rows);
  if (!keep_marks) {
    checked_.clear();
    damaged_.clear();
  }
  // Reapplies the current filter, so matches_ holds positions in the new snapshot and not in the
  // one just dropped.
  set_filter(filter_);
}

void result_view_c::set_filter(const scan_filter_s& filter) {
  filter_ = filter;
  filtering_ = !filter.empty();
  // Stays empty unless a filter is set and there are rows.
  matches_ = filtering_ && rows_ ? scan_filter_c(filter).apply(*rows_) : QList<qsizetype>{};
}

TreeModel* result_view_c::make_tree(QObject* parent) const {
  // A null list makes the tree hold every file.
  return TreeModel::build(rows_, parent, filtering_ ? &matches_ : nullptr);
}

// Depth-first, so a folder's own files come before those of its subfolders.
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
  // Files of one folder follow each other, and share its path.
  qsizetype last = -1;
  QString folder;
  for (int source : files) {
    // A folder path is reused only while both rows are plain paths in the same folder. For
    // example, files 4 and 5 of one folder cost a single folder_path call.
    if (last < 0 || !rows_->plain_path(source) || !rows_->plain_path(last) ||
        rows_->row(source).folder != rows_->row(last).folder)
      folder = rows_->folder_path(source);
    items << recovery_item_s::from_table(*rows_, source, folder);
    last = source;
  }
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
  // Walks the snapshot rather than the list, so the order is scan order. A directory row is
  // skipped even when its id is ticked.
  for (qsizetype i = 0; i < rows_->size(); ++i)
    if (!rows_->row(i).directory && checked_.contains(rows_->row(i).id)) chosen << rows_->at(i);
  return chosen;
}

result_view_c::checked_total_s result_view_c::checked_total() const {
  checked_total_s total;
  if (!rows_ || checked_.isEmpty()) return total;
  for (qsizetype i = 0; i < rows_->size(); ++i) {
    const scan_table_c::row_s& row = rows_->row(i);
    // The comma operator counts the file and adds its size in one step.
    if (!row.directory && checked_.contains(row.id)) ++total.files, total.bytes += row.size;
  }
  return total;
}

scan_selection_s result_view_c::listed_rows() const {
  scan_selection_s listed{rows_, {}};
  if (!rows_) return listed;
  if (filtering_) {
    // matches_ already holds only the positions of passing files, in scan order.
    listed.rows = matches_;
    return listed;
  }
  listed.rows.reserve(rows_->file_count());
  for (qsizetype i = 0; i < rows_->size(); ++i)
    if (!rows_->row(i).directory) listed.rows << i;
  return listed;
}

scan_selection_s result_view_c::rows_of(const QList<recovery_item_s>& items) const {
  scan_selection_s rows{rows_, {}};
  if (!rows_) return rows;
  for (const recovery_item_s& item : items)
    if (item.source >= 0 && item.source < rows_->size()) rows.rows << item.source;
  return rows;
}

// A folder with an id takes every file below it, when the scan has a folder row of that id (as
// the command line chooses a folder's files); a folder known only by name (the file-type folders
// of a deep scan) takes the files whose folder names begin with its own.
QList<scan_row_s> result_view_c::folder_rows(const TreeNode* node) const {
  QList<scan_row_s> chosen;
  // A node without a parent is the tree's hidden root, so it yields nothing.
  if (!node || !rows_ || !node->parent) return chosen;
  const scan_table_c& table = *rows_;
  // The root's child is "/", which takes every file.
  if (!node->parent->parent) {  // "/"
    for (qsizetype i = 0; i < table.size(); ++i)
      if (!table.row(i).directory) chosen << table.at(i);
    return chosen;
  }
  if (node->id) {
    const qsizetype own = table.find(*node->id);
    if (own >= 0) {
      // If the id names a file, only that file matches by id. If it names a folder, every file
      // below it matches too.
      const bool folder = table.row(own).directory;
      const std::vector<bool> marked = table.folders_below(*node->id);
      for (qsizetype i = 0; i < table.size(); ++i)
        if (!table.row(i).directory &&
            (table.row(i).id == *node->id || (folder && table.below(i, *node->id, marked))))
          chosen << table.at(i);
      return chosen;
    }
  }
  QStringList names;
  // The names run from just below "/" down to this node, outermost first. Folder c under b under
  // "/" gives ["b", "c"].
  for (const TreeNode* at = node; at->parent && at->parent->parent; at = at->parent) names.prepend(at->name);
  const std::vector<bool> marked = table.folders_under(names);
  for (qsizetype i = 0; i < table.size(); ++i)
    if (!table.row(i).directory && table.under(i, names, marked)) chosen << table.at(i);
  return chosen;
}

void result_view_c::mark_damaged(uint64_t id, uint64_t bytes) {
  // A zero count removes the entry, so damaged() gives 0, the same as never marked.
  if (bytes)
    damaged_.insert(id, bytes);
  else
    damaged_.remove(id);
}
