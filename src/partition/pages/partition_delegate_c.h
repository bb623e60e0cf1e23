#pragma once
#include <QStyledItemDelegate>

// Draws one find per 30-pixel row: number, file system, first and last sector, size, and what
// identifies it (volume label or serial number), with the reason in red when it would not go
// into the rewritten table.
class partition_delegate_c : public QStyledItemDelegate {
  Q_OBJECT

 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
