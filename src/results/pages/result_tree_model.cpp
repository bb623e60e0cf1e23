/*
 * Builds a Qt tree model of the folders holding files from one snapshot of a scan table. build()
 * makes nodes only for folders that hold a file and for their parents, and records each folder's
 * file row indexes. index, parent and rowCount then walk TreeNode pointers kept in each index's
 * internal pointer. The root node stays hidden, and its name is the header text. Deleted folders
 * and everything below them are drawn grey and italic, with a disabled icon and a tooltip.
 */
#include "results/pages/result_tree_model.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QSet>

#include "text/language.h"

TreeModel::TreeModel(QObject* parent)
    : QAbstractItemModel(parent), root_(new TreeNode), folder_icon_(":/images/recovery/folder.png") {
  root_->name = "Title";
  // The deleted-folder icon is built from the disabled look of the folder icon, size by size.
  for (const QSize& size : folder_icon_.availableSizes())
    deleted_folder_icon_.addPixmap(folder_icon_.pixmap(size, QIcon::Disabled));
}

TreeModel::~TreeModel() { delete root_; }

// The table's folders are told apart as the tree tells them apart (by id, else by name), so each
// folder holding files is one node, made when its first file comes, its parents before it.
TreeModel* TreeModel::build(scan_snapshot rows, QObject* parent, const QList<qsizetype>* only) {
  auto* model = new TreeModel(parent);
  model->rows_ = std::move(rows);
  // A null snapshot gives a model with only the root, so no folders.
  if (!model->rows_) return model;
  const scan_table_c& table = *model->rows_;
  QHash<uint64_t, QString> short_names;  // of folders that have one, by id
  QSet<uint64_t> deleted;                // folders whose entry is deleted, by id
  // First pass: short names and deleted flags come from directory rows and are keyed by id, so
  // folder entries can look them up.
  for (qsizetype i = 0; i < table.size(); ++i) {
    const scan_table_c::row_s& row = table.row(i);
    if (row.directory && *row.short_name) short_names.insert(row.id, QString::fromUtf16(row.short_name));
    if (row.directory && row.deleted) deleted.insert(row.id);
  }
  std::vector<TreeNode*> nodes(table.folder_count());
  std::vector<uint32_t> chain;
  auto add = [&](qsizetype i) {
    const scan_table_c::row_s& row = table.row(i);
    // Directory rows make no nodes. A folder without files, and with no files below it, never
    // appears.
    if (row.directory) return;
    chain.clear();
    // Climbs until it reaches a folder that already has a node, or folder 0, whose parent is not
    // followed. For example, a file in folder 5 under 2 under 0, with none made yet, gives the
    // chain 5, 2, 0.
    for (uint32_t f = row.folder; !nodes[f]; f = table.folder(f).parent) {
      chain.push_back(f);
      if (f == 0) break;
    }
    // The chain is walked back, so each parent exists before its child: 0 goes under the root as
    // "/", then 2, then 5.
    for (auto f = chain.rbegin(); f != chain.rend(); ++f) {
      const scan_table_c::folder_s& folder = table.folder(*f);
      TreeNode* above = *f == 0 ? model->root_ : nodes[folder.parent];
      auto* node = new TreeNode;
      node->name = *f == 0 ? QStringLiteral("/") : QString::fromUtf16(folder.name);
      if (folder.has_id) node->id = folder.id, node->short_name = short_names.value(folder.id);
      // Deletion passes down: every folder below a deleted one is shown as deleted.
      node->deleted = above->deleted || (folder.has_id && deleted.contains(folder.id));
      node->parent = above;
      // The node's place among its siblings; parent() uses it to rebuild the index.
      node->row = int(above->child_nodes.size());
      above->child_nodes << node;
      nodes[*f] = node;
    }
    nodes[row.folder]->files << int(i);
  };
  // With a list, only those rows are placed and out-of-range indexes are skipped, so the tree
  // holds only the folders of the rows given.
  if (only) {
    for (qsizetype i : *only)
      if (i >= 0 && i < table.size()) add(i);
  } else {
    for (qsizetype i = 0; i < table.size(); ++i) add(i);
  }
  return model;
}

const TreeNode* TreeModel::node(const QModelIndex& index) const {
  // An invalid index stands for the hidden root, so top-level queries start there.
  return index.isValid() ? static_cast<const TreeNode*>(index.internalPointer()) : root_;
}

QModelIndex TreeModel::index(int row, int column, const QModelIndex& parent) const {
  if (!hasIndex(row, column, parent)) return {};
  const TreeNode* above = node(parent);
  if (row >= above->child_nodes.size()) return {};
  return createIndex(row, column, above->child_nodes[row]);
}

QModelIndex TreeModel::parent(const QModelIndex& index) const {
  if (!index.isValid()) return {};
  const TreeNode* above = node(index)->parent;
  // Top-level nodes report no parent because the root is never shown.
  if (!above || above == root_) return {};
  return createIndex(above->row, 0, const_cast<TreeNode*>(above));
}

int TreeModel::rowCount(const QModelIndex& parent) const {
  // Only column 0 has children.
  if (parent.column() > 0) return 0;
  return int(node(parent)->child_nodes.size());
}

int TreeModel::columnCount(const QModelIndex&) const { return 1; }

QVariant TreeModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const TreeNode* at = node(index);
  switch (role) {
    case Qt::DisplayRole:
      return at->name;
    case Qt::DecorationRole:
      return at->deleted ? deleted_folder_icon_ : folder_icon_;
    case Qt::ForegroundRole:
      return at->deleted ? QVariant(QColor(120, 120, 120)) : QVariant();
    case Qt::FontRole: {
      if (!at->deleted) return {};
      QFont font;
      font.setItalic(true);
      return font;
    }
    case Qt::ToolTipRole: {
      QStringList tip;
      if (at->deleted) tip << language_text("recovery_deleted_folder");
      if (!at->short_name.isEmpty()) tip << language_text("recovery_short_name").arg(at->short_name);
      return tip.isEmpty() ? QVariant() : QVariant(tip.join('\n'));
    }
    default:
      return {};
  }
}

QVariant TreeModel::headerData(int, Qt::Orientation orientation, int role) const {
  // The root's name serves as the only column's header.
  if (orientation == Qt::Horizontal && role == Qt::DisplayRole) return root_->name;
  return {};
}

Qt::ItemFlags TreeModel::flags(const QModelIndex& index) const {
  return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
}
