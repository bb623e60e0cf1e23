#pragma once
#include <QStyledItemDelegate>

// Draws the volume list: the header row (column titles) and each volume with its icon, name,
// usage bar (red when at most a fifth is free), free and total size, and file system.
class volume_delegate_c : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
