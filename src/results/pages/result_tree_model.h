#pragma once
#include <QAbstractItemModel>
#include <QIcon>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "results/scan_table.h"

using scan_snapshot = std::shared_ptr<const scan_table_c>;

// One folder of the result tree. Owns its children; `files` are the positions, in the model's
// snapshot, of the files found directly in this folder.
struct TreeNode {
  ~TreeNode() { qDeleteAll(child_nodes); }

  QList<TreeNode*> child_nodes;
  QString name;
  TreeNode* parent = nullptr;
  int row = 0;  // position in the parent's child_nodes
  QList<int> files;
  std::optional<uint64_t> id;  // the folder's item id, when the engine gives folders ids
  QString short_name;          // the folder's 8.3 name beside a long name, where there is one
  bool deleted = false;        // the folder's entry is deleted, or one of the folders above it
};

// The one-column tree of the folders in which a finished scan found files ("/" on top; after a
// deep scan one folder per file type); deleted folders in grey italics with a faded picture. Built once over
// an immutable snapshot of the scan's rows, never changed afterwards; a new scan gets a new model.
class TreeModel : public QAbstractItemModel {
  Q_OBJECT

 public:
  explicit TreeModel(QObject* parent = nullptr);
  ~TreeModel() override;

  // The tree of the files in `rows`: "/" and every folder that holds a file at any depth.
  // Directory rows only name folders; a scan without files gives an empty tree. With `only`,
  // just those files (positions in `rows`) and the folders holding them.
  static TreeModel* build(scan_snapshot rows, QObject* parent = nullptr,
                          const QList<qsizetype>* only = nullptr);

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& index) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  const TreeNode* node(const QModelIndex& index) const;
  const scan_snapshot& rows() const { return rows_; }
  bool empty() const { return root_->child_nodes.isEmpty(); }

 private:
  TreeNode* root_;
  scan_snapshot rows_;
  QIcon folder_icon_;
  QIcon deleted_folder_icon_;  // the folder picture faded
};
