#pragma once
#include <QStyledItemDelegate>

// Draws the drive list: the header row (column titles) and each drive with its path, size and
// number in the list.
class drive_delegate_c : public QStyledItemDelegate {
  Q_OBJECT  // for tr() of the two titles the language table does not hold

      public : using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
