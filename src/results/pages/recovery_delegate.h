#pragma once
#include <QPixmap>
#include <QStyledItemDelegate>

struct recovery_item_s;

// Paints every cell of the file list: banded rows, the check box picture, name, size, dates, the
// condition as a coloured dot (with a warning mark for a file written damaged) and the folder;
// a frame around the keyboard's row while the list has the focus.
class recovery_delegate_c : public QStyledItemDelegate {
  Q_OBJECT

 public:
  explicit recovery_delegate_c(QObject* parent = nullptr);
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  // "yyyy-mm-dd" in local time; empty for 0 (no date known) and for a time the calendar lacks.
  static QString date_text(int64_t seconds);

 private:
  static void paint_condition(QPainter* painter, const QRect& cell, const recovery_item_s& item);
  static void paint_focus(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index);
  QPixmap unchecked_pixmap, checked_pixmap;
};
