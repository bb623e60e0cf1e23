#pragma once
#include <QPixmap>
#include <QStyledItemDelegate>

// Paints every cell of the file list: banded rows, the check box picture, name, size and dates.
class recovery_delegate_c : public QStyledItemDelegate {
  Q_OBJECT

 public:
  explicit recovery_delegate_c(QObject* parent = nullptr);
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  // "yyyy-mm-dd" in local time; empty for 0 (no date known) and for a time the calendar lacks.
  static QString date_text(int64_t seconds);

 private:
  QPixmap unchecked_pixmap, checked_pixmap;
};
