/*
 * Shows one scan's rows as a folder tree and a sorted file list, with ticks, damage marks, a
 * preview pane and optional thumbnails. The tree and list models are never edited in place:
 * show_scan, add_found and the filter each build a fresh TreeModel or recovery_model_c, install
 * it, then delete the old one. A tree click lists that folder's files; a list or tile click ticks
 * or previews through engine_. engine_ is set only by a show_scan that found files and is dropped
 * by clear(). Ticks and the filter live in results_, so they survive every model swap.
 */
#include "results/pages/result_browser.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTreeView>
#include <algorithm>
#include <memory>

#include "engines/recovery_base_c.h"
#include "results/pages/filter_bar.h"
#include "results/pages/my_header_view.h"
#include "results/pages/my_table_view.h"
#include "results/pages/preview_pane.h"
#include "results/pages/preview_split.h"
#include "results/pages/recovery_delegate.h"
#include "results/pages/recovery_model.h"
#include "results/pages/recovery_order.h"
#include "results/pages/result_tree_model.h"
#include "results/pages/thumbnail_view.h"
#include "results/pages/ticked_line.h"
#include "results/recovery_writer.h"
#include "results/scan_table.h"

result_browser_c::result_browser_c(QTreeView* tree, QWidget* page)
    : QObject(page),
      tree_(tree),
      list_view_(new MyQTableView(page)),
      header_(new MyHeaderView(Qt::Horizontal, page)),
      order_(new recovery_order_c(this)),
      filter_bar_(new filter_bar_c(page)) {
  tree_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  list_view_->setObjectName("lv_files");
  list_view_->setStyleSheet("QTableView{border-style: none;border: 1px solid #8bb8fe;}");
  list_view_->setItemDelegate(new recovery_delegate_c(list_view_));
  list_view_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  list_view_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_view_->verticalHeader()->hide();
  list_view_->setModel(order_);
  list_view_->setHorizontalHeader(header_);
  header_->setSectionsClickable(false);  // the browser sorts and sets the arrow itself
  filter_bar_->setObjectName("filter_bar");
  views_ = new QStackedWidget(page);
  views_->addWidget(list_view_);
  thumbs_ = new thumbnail_view_c(views_);
  views_->addWidget(thumbs_);
  split_ = new preview_split_c(filter_bar_, views_, page);
  // results_ and order_ already exist here, so the ticked line can follow both the ticks and the
  // rows shown.
  ticked_line_ = new ticked_line_c(results_, order_, page);
  // Runs before any connect and installs an empty tree model and an empty list model. From here
  // on, tree_model_ and list_model_ are never null. It also sizes every section, which the next
  // two lines then override for sections 0 and 1.
  clear();
  header_->resizeSection(0, 33);
  header_->resizeSection(1, 235);

  connect(tree_, &QTreeView::clicked, this, &result_browser_c::on_tree_clicked);
  connect(list_view_, &QTableView::clicked, this, &result_browser_c::on_list_clicked);
  connect(header_, &MyHeaderView::check_all, this, &result_browser_c::on_check_all);
  connect(header_, &MyHeaderView::sort_column, this, &result_browser_c::on_sort_column);
  connect(&preview_, &preview_c::changed, this, [this] { split_->pane()->show_content(preview_.content()); });
  connect(filter_bar_, &filter_bar_c::changed, this, &result_browser_c::on_filter_changed);
  connect(filter_bar_, &filter_bar_c::thumbnails_toggled, this, &result_browser_c::on_thumbnails_toggled);
  connect(&preview_, &preview_c::thumbnail_ready, thumbs_, &thumbnail_view_c::set_picture);
  connect(thumbs_, &thumbnail_view_c::tile_clicked, this, &result_browser_c::preview_list_row);
  // A tile carries the list-model row it was made from, so a tick on the tile lands on the same
  // file as a tick in the list.
  connect(thumbs_, &thumbnail_view_c::tile_ticked, this,
          [this](int row, bool checked) { list_model_->set_checked(row, checked); });
}

// The preview worker may still be reading from the engine, so it is waited for before any member
// goes.
result_browser_c::~result_browser_c() { preview_.wait(); }

bool result_browser_c::show_scan(recovery_base_c& engine, bool keep_ticks) {
  // The filter is reset before the tree is built, so the tree covers the whole scan rather than
  // only what passed an old filter.
  filter_bar_->clear();
  results_.set_filter({});
  results_.set_rows(scan_table_c::of(engine), keep_ticks);
  // The full table now replaces whatever add_found gathered while the scan ran.
  found_.clear();
  std::unique_ptr<TreeModel> tree(results_.make_tree(this));  // built once: a big scan's tree takes time
  // An empty tree means no file row at all. The unique_ptr frees the tree, and clear() drops the
  // rows just set, so has_scan() is false and engine_ stays null.
  if (tree->empty()) {
    clear();
    return false;
  }
  engine_ = &engine;
  // Nothing is listed until a folder is clicked. release() hands the tree to install_tree, which
  // owns it from then on.
  replace_list_model({});
  install_tree(tree.release());
  return true;
}

void result_browser_c::clear() {
  // The preview is stopped and waited for before engine_ is dropped; only then may the caller
  // reset the engine.
  preview_.clear();
  preview_.wait();
  engine_ = nullptr;
  TreeModel* old = tree_model_;
  tree_model_ = new TreeModel(this);
  // The view is switched to the new model before the old one is deleted, so it never holds a freed
  // model.
  tree_->setModel(tree_model_);
  delete old;
  results_.set_rows(nullptr);
  found_.clear();
  replace_list_model({});
}

void result_browser_c::add_found(const QList<scan_row_s>& rows) {
  // Every call rebuilds one table from all rows found so far, so the work grows with the number of
  // finds.
  found_ += rows;
  QStringList folder;
  // The folder shown is kept as names from the top down, for example "/" then "Photos". Indexes of
  // the old tree mean nothing in the new one, so folder_at finds the folder again by these names.
  for (QModelIndex at = tree_->currentIndex(); at.isValid(); at = at.parent())
    folder.prepend(at.data().toString());
  const int scrolled = list_view_->verticalScrollBar()->value();
  results_.set_rows(std::make_shared<scan_table_c>(found_), true);
  show_tree();
  const QModelIndex shown = folder_at(folder);
  if (shown.isValid()) {
    tree_->setCurrentIndex(shown);
    replace_list_model(results_.items(tree_model_->node(shown)));
  } else if (results_.filtering()) {
    replace_list_model(results_.items(tree_model_->node(tree_model_->index(0, 0))));
  } else {
    replace_list_model({});
  }
  list_view_->verticalScrollBar()->setValue(scrolled);
}

// Walks the path one level at a time and takes the first child whose shown name matches. It
// returns invalid as soon as a name is missing, and also for an empty path.
QModelIndex result_browser_c::folder_at(const QStringList& path) const {
  QModelIndex at;
  for (const QString& name : path) {
    QModelIndex next;
    for (int row = 0; row < tree_model_->rowCount(at) && !next.isValid(); ++row)
      if (tree_model_->index(row, 0, at).data().toString() == name) next = tree_model_->index(row, 0, at);
    if (!next.isValid()) return {};
    at = next;
  }
  return at;
}

uint64_t result_browser_c::file_count() const {
  // With no rows set, for example after clear(), the count is 0.
  return results_.rows() ? uint64_t(results_.rows()->file_count()) : 0;
}

void result_browser_c::show_tree() { install_tree(results_.make_tree(this)); }

void result_browser_c::install_tree(TreeModel* model) {
  TreeModel* old = tree_model_;
  tree_model_ = model;
  tree_->setModel(tree_model_);
  // Under a filter it opens two levels so the folders holding passing files are visible; otherwise
  // it shows only the top level.
  tree_->expandToDepth(results_.filtering() ? 2 : 0);
  delete old;
}

// The whole scan through the filter: the tree keeps the folders holding passing files and the
// list shows every passing file with its folder; without a filter, the page as after the scan.
void result_browser_c::on_filter_changed() {
  // Before any scan is shown, a filter change has nothing to apply to.
  if (!results_.rows()) return;
  results_.set_filter(filter_bar_->filter());
  show_tree();
  if (results_.filtering())
    show_list(results_.items(tree_model_->node(tree_model_->index(0, 0))));
  else
    show_list({});
}

void result_browser_c::show_list(const QList<recovery_item_s>& items) {
  // The file being previewed may not be in the new list, so the preview is cleared.
  preview_.clear();
  replace_list_model(items);
  // The header's tick-all box starts unticked for each new list.
  header_->check_state = false;
  header_->viewport()->update();
}

QList<recovery_item_s> result_browser_c::rows() const {
  QList<recovery_item_s> shown;
  // Reads through the sort proxy, so the rows come out in the order shown.
  for (int row = 0; row < order_->rowCount(); ++row)
    shown << order_->index(row, 0).data().value<recovery_item_s>();
  return shown;
}

scan_selection_s result_browser_c::rows_to_save() const {
  return results_.filtering() ? results_.rows_of(rows()) : results_.listed_rows();
}

QList<scan_row_s> result_browser_c::folder_rows(const QModelIndex& index) const {
  return index.isValid() ? results_.folder_rows(tree_model_->node(index)) : QList<scan_row_s>{};
}

bool result_browser_c::list_empty() const { return !list_model_ || list_model_->rowCount() == 0; }

// The order proxy stays, with the column it sorts by, for every list shown.
void result_browser_c::replace_list_model(QList<recovery_item_s> items) {
  // The proxy is moved to the new model before the old one is deleted, and its sort column stays.
  // A sort column of 0 or below leaves the rows in model order.
  recovery_model_c* old = list_model_;
  list_model_ = new recovery_model_c(std::move(items), &results_, this);
  order_->setSourceModel(list_model_);
  if (order_->sortColumn() > 0) order_->sort(order_->sortColumn(), order_->sortOrder());
  delete old;
  // The folder column only while a filter lists files of many folders; the name gives it room.
  const bool folders = results_.filtering();
  list_view_->setColumnHidden(recovery_model_c::folder_column, !folders);
  const int widths[] = {33, folders ? 130 : 235, 70, 80, 80, 50, 120};
  // Every column's name whole in the language shown; the file name's column gives up the room.
  int wider = 0;
  // Sums how far each column from 2 on needs more than its default width to fit its title. The
  // hidden folder column counts only while shown.
  for (int column = 2; column < recovery_model_c::column_count; ++column)
    if (folders || column != recovery_model_c::folder_column)
      wider += std::max(0, MyHeaderView::title_width(column) - widths[column]);
  // The name column gives up that sum but keeps at least 100. For example, under a filter, with
  // one title needing 95 where 80 is set, the sum is 15 and the name column gets 130 - 15 = 115.
  // Every other column gets its default or its title's width, whichever is larger.
  for (int column = 0; column < recovery_model_c::column_count; ++column)
    header_->resizeSection(column, column == recovery_model_c::name_column
                                       ? std::max(100, widths[column] - wider)
                                       : std::max(widths[column], MyHeaderView::title_width(column)));
  // The folder column is put back at visual position 2 after every swap.
  header_->moveSection(header_->visualIndex(recovery_model_c::folder_column), 2);
  show_thumbnails();
}

void result_browser_c::on_tree_clicked(const QModelIndex& index) {
  show_list(results_.items(tree_model_->node(index)));
}

void result_browser_c::on_list_clicked(const QModelIndex& index) {
  // The view's index is in sorted order; it is mapped to the model row before the item is looked
  // up.
  const QModelIndex at = order_->mapToSource(index);
  if (!at.isValid()) return;
  const recovery_item_s& item = list_model_->items().at(at.row());
  // Ticks are read from results_ by location, so a file ticked in one folder stays ticked when it
  // appears again after a filter or folder change.
  if (at.column() == recovery_model_c::check_column)
    list_model_->set_checked(at.row(), !results_.checked(item.location));
  preview_list_row(at.row());
}

void result_browser_c::preview_list_row(int row) {
  // Rows from thumbnail tiles are checked against the current list. item.source indexes the
  // snapshot the tree was built from, and nothing is previewed before show_scan has set engine_.
  if (row < 0 || row >= list_model_->items().size()) return;
  const int source = list_model_->items().at(row).source;
  if (engine_ && tree_model_->rows() && source >= 0 && source < tree_model_->rows()->size())
    preview_.show(*engine_, tree_model_->rows()->at(source));
}

void result_browser_c::on_thumbnails_toggled(bool on) {
  views_->setCurrentWidget(on ? static_cast<QWidget*>(thumbs_) : list_view_);
  if (on)
    show_thumbnails();
  else
    preview_.stop_thumbnails();
}

// Tiles in the list's order; the pictures are made behind any preview click, none while the
// engine scans.
void result_browser_c::show_thumbnails() {
  // Does nothing while the plain list is shown; toggling thumbnails on calls it again.
  if (views_->currentWidget() != thumbs_) return;
  thumbs_->clear();
  preview_.stop_thumbnails();
  QList<scan_row_s> pictures;
  for (int shown = 0; shown < order_->rowCount(); ++shown) {
    // Tiles follow the proxy's order but remember the model row, which tile clicks and ticks use.
    const int row = order_->mapToSource(order_->index(shown, 0)).row();
    const recovery_item_s& item = list_model_->items().at(row);
    // Only image names with a valid source row get a tile. The pictures list stays parallel to the
    // tiles.
    if (!preview_content_s::is_image_name(item.name) || !tree_model_->rows() || item.source < 0 ||
        item.source >= tree_model_->rows()->size())
      continue;
    thumbs_->add_tile(item.name, results_.checked(item.location), row);
    pictures << tree_model_->rows()->at(item.source);
  }
  // Without an engine, during a scan or before any scan, the tiles appear without pictures.
  if (engine_) preview_.make_thumbnails(*engine_, pictures, thumbnail_view_c::edge);
}

void result_browser_c::on_check_all(const bool& value) { list_model_->set_all_checked(value); }

void result_browser_c::on_sort_column(int column) {
  order_->sort_by_click(column);
  // The indicator is set only when the order sorts by a column above 0.
  if (order_->sortColumn() > 0) {
    header_->setSortIndicatorShown(true);
    header_->setSortIndicator(order_->sortColumn(), order_->sortOrder());
  }
}

void result_browser_c::mark_written(const QList<file_result_s>& written) {
  // Only files that were actually written get a damage mark, keyed by row id. marks_changed then
  // repaints the list.
  for (const file_result_s& result : written)
    if (result.outcome.written()) results_.mark_damaged(result.id, result.outcome.damaged);
  list_model_->marks_changed();
}
