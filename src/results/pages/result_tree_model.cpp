#include "results/pages/result_tree_model.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QSet>

#include "text/language.h"

TreeModel::TreeModel(QObject* parent)
    : QAbstractItemModel(parent), root_(new TreeNode), folder_icon_(":/images/recovery/folder.png") {
  root_->name = "Title";
  for (const QSize& size : folder_icon_.availableSizes())
    deleted_folder_icon_.addPixmap(folder_icon_.pixmap(size, QIcon::Disabled));
}

TreeModel::~TreeModel() { delete root_; }

namespace {

// A child of `node` found by its key (the folder's item id, or its name when the engine gives
// no ids), made on first use.
struct tree_builder {
  QHash<const TreeNode*, QHash<QString, TreeNode*>> children;

  TreeNode* child(TreeNode* node, const QString& key, const QString& name, std::optional<uint64_t> id = {}) {
    TreeNode*& found = children[node][key];
    if (!found) {
      found = new TreeNode;
      found->name = name;
      found->id = id;
      found->parent = node;
      found->row = int(node->child_nodes.size());
      node->child_nodes << found;
    }
    return found;
  }
};

}  // namespace

TreeModel* TreeModel::build(scan_snapshot rows, QObject* parent, const QList<qsizetype>* only) {
  auto* model = new TreeModel(parent);
  model->rows_ = std::move(rows);
  if (!model->rows_) return model;
  tree_builder builder;
  QHash<uint64_t, QString> short_names;  // of folders that have one, by id
  QSet<uint64_t> deleted;                // folders whose entry is deleted, by id
  for (const scan_row_s& row : *model->rows_) {
    if (row.directory && !row.short_name.isEmpty()) short_names.insert(row.id, row.short_name);
    if (row.directory && row.deleted) deleted.insert(row.id);
  }
  TreeNode* top = nullptr;
  auto add = [&](int i) {
    const scan_row_s& row = model->rows_->at(i);
    if (row.directory) return;
    if (!top) top = builder.child(model->root_, QString(), "/");
    TreeNode* node = top;
    const bool by_id = row.folder_ids.size() == row.folders.size();
    for (int level = 0; level < row.folders.size(); ++level) {
      const QString key = by_id ? QString::number(row.folder_ids[level]) : u'n' + row.folders[level];
      TreeNode* above = node;
      node = builder.child(node, key, row.folders[level],
                           by_id ? std::optional(row.folder_ids[level]) : std::nullopt);
      if (by_id) node->short_name = short_names.value(row.folder_ids[level]);
      node->deleted = above->deleted || (by_id && deleted.contains(row.folder_ids[level]));
    }
    node->files << i;
  };
  if (only) {
    for (qsizetype i : *only)
      if (i >= 0 && i < model->rows_->size()) add(int(i));
  } else {
    for (int i = 0; i < model->rows_->size(); ++i) add(i);
  }
  return model;
}

const TreeNode* TreeModel::node(const QModelIndex& index) const {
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
  if (!above || above == root_) return {};
  return createIndex(above->row, 0, const_cast<TreeNode*>(above));
}

int TreeModel::rowCount(const QModelIndex& parent) const {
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
  if (orientation == Qt::Horizontal && role == Qt::DisplayRole) return root_->name;
  return {};
}

Qt::ItemFlags TreeModel::flags(const QModelIndex& index) const {
  return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
}
