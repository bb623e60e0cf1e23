#pragma once
#include <QList>
#include <QObject>
#include <QStringList>

#include "results/pages/preview.h"
#include "results/pages/recovery_item.h"
#include "results/pages/result_view.h"

class MyHeaderView;
class MyQTableView;
class QModelIndex;
class QTreeView;
class QWidget;
class TreeModel;
class filter_bar_c;
class preview_split_c;
class recovery_base_c;
class recovery_model_c;
class recovery_order_c;
class ticked_line_c;
class thumbnail_view_c;
class QStackedWidget;
struct file_result_s;

// The scan page's view of one scan's results: the folder tree, the filter bar and the file list
// of the clicked folder (sorted, with ticks and damage marks), the preview of the clicked file and
// the line counting what is ticked. It owns no scan: the page hands it the engine whose rows to
// show and takes from it the rows to write or save.
class result_browser_c : public QObject {
  Q_OBJECT

 public:
  // `tree` is the page's folder tree; the list, filter bar, preview and ticked line are made as
  // children of `page`, which places them.
  result_browser_c(QTreeView* tree, QWidget* page);
  ~result_browser_c() override;  // waits for a preview being written

  // The rows `engine` found, unfiltered and with no file ticked; a click on a file previews it
  // from `engine` until clear(). False when the scan found no file.
  // `keep_ticks`: the scan was shown while it ran (show_found), and what was ticked stays ticked.
  bool show_scan(recovery_base_c& engine, bool keep_ticks = false);
  // While a scan runs: adds what it found since the last call and shows all it found so far,
  // keeping the filter, the ticks, the folder shown and the list's scroll position. No preview:
  // the engine is busy scanning.
  void add_found(const QList<scan_row_s>& rows);
  // Empties tree and list and waits for the preview: the engine may be reset afterwards.
  void clear();

  uint64_t file_count() const;  // file rows of the scan shown (folders not counted)
  // The list's rows as shown (sorted), with their ticks and damage marks.
  QList<recovery_item_s> rows() const;
  // What Save list writes: the whole scan, or under a filter the passing files in the list's order.
  scan_selection_s rows_to_save() const;
  // Every ticked file of the scan, the ones a filter or another folder hides too.
  QList<scan_row_s> checked_rows() const { return results_.checked_rows(); }
  // Every file below a folder of the tree, written with its folders.
  QList<scan_row_s> folder_rows(const QModelIndex& index) const;
  const scan_table_c* table() const { return results_.rows().get(); }
  bool has_scan() const { return results_.rows() != nullptr; }
  bool list_empty() const;
  // Damage marks of files just written, in the list as in the ticks.
  void mark_written(const QList<file_result_s>& written);

  MyQTableView* list() const { return list_view_; }
  MyHeaderView* header() const { return header_; }
  filter_bar_c* filters() const { return filter_bar_; }
  preview_split_c* splitter() const { return split_; }
  ticked_line_c* ticked() const { return ticked_line_; }
  const preview_c& previewer() const { return preview_; }
  thumbnail_view_c* thumbnails() const { return thumbs_; }

 public slots:
  void on_tree_clicked(const QModelIndex& index);
  void on_list_clicked(const QModelIndex& index);
  void on_check_all(const bool& value);
  void on_sort_column(int column);
  void on_filter_changed();
  void on_thumbnails_toggled(bool on);

 private:
  void show_tree();
  void install_tree(TreeModel* model);  // takes the model; expanded as the filter wants
  void show_list(const QList<recovery_item_s>& items);
  void replace_list_model(QList<recovery_item_s> items);
  QModelIndex folder_at(const QStringList& path) const;  // in the tree shown; invalid when gone
  void show_thumbnails();          // the pictures of the list shown, when the view option is on
  void preview_list_row(int row);  // row of the list model

  QTreeView* tree_;
  TreeModel* tree_model_ = nullptr;
  MyQTableView* list_view_;
  MyHeaderView* header_;
  recovery_order_c* order_;
  recovery_model_c* list_model_ = nullptr;
  result_view_c results_;
  filter_bar_c* filter_bar_;
  preview_split_c* split_;  // the preview above, the filter bar and list below
  ticked_line_c* ticked_line_;
  QStackedWidget* views_;  // the list, or its pictures as thumbnails
  thumbnail_view_c* thumbs_;
  preview_c preview_;
  recovery_base_c* engine_ = nullptr;  // what a click previews from; none while nothing is shown
  QList<scan_row_s> found_;            // add_found's rows so far
};
