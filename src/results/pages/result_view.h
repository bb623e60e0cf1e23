#pragma once
#include <QHash>
#include <QList>
#include <QSet>

#include "results/pages/recovery_item.h"
#include "results/pages/result_tree_model.h"
#include "results/scan_filter.h"

// What the scan page shows of one scan's rows: the folder tree and a folder's file rows, whole
// or under the user's filter, and the state that belongs to each found file rather than to a
// row of the list: its check box and the damage its last write found. Checks and marks stay
// through sorts, filter changes and folder clicks; a new scan drops them.
class result_view_c {
 public:
  // A new scan's rows (null: none). Checks and marks go with the old rows unless `keep_marks`
  // (the same scan, further on: its files keep their ids).
  void set_rows(scan_snapshot rows, bool keep_marks = false);
  const scan_snapshot& rows() const { return rows_; }

  void set_filter(const scan_filter_s& filter);
  bool filtering() const { return filtering_; }

  // Every folder holding files, or while filtering only those holding passing files.
  TreeModel* make_tree(QObject* parent = nullptr) const;
  // The list of a folder of a tree make_tree made: its own files; while filtering, every passing
  // file at any depth below it.
  QList<recovery_item_s> items(const TreeNode* node) const;

  void set_checked(uint64_t id, bool checked);
  bool checked(uint64_t id) const { return checked_.contains(id); }
  // The checked files, in scan order.
  QList<scan_row_s> checked_rows() const;
  // How many files are checked and their bytes together.
  struct checked_total_s {
    qsizetype files = 0;
    uint64_t bytes = 0;
  };
  checked_total_s checked_total() const;
  // Every file the filter passes (every file without one), in scan order.
  scan_selection_s listed_rows() const;
  // The rows behind list items, in the list's order.
  scan_selection_s rows_of(const QList<recovery_item_s>& items) const;
  // Every file of a folder's whole subtree in the scan, whatever the filter ("/": all).
  QList<scan_row_s> folder_rows(const TreeNode* node) const;

  // What the last write of a file found unreadable, in bytes; 0 for none.
  void mark_damaged(uint64_t id, uint64_t bytes);
  uint64_t damaged(uint64_t id) const { return damaged_.value(id); }

 private:
  void collect(const TreeNode* node, QList<int>* files) const;

  scan_snapshot rows_;
  scan_filter_s filter_;
  bool filtering_ = false;
  QList<qsizetype> matches_;  // positions of the files the filter passes
  QSet<uint64_t> checked_;
  QHash<uint64_t, uint64_t> damaged_;
};
