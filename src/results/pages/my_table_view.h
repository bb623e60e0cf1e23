#pragma once
#include <QTableView>

// The file list's view: moving the current row with the keyboard acts as a click on the row
// reached, so the preview follows (and, in the check column, the box toggles). Space ticks the
// selected rows, or unticks them when all of them are ticked already.
class MyQTableView : public QTableView {
  Q_OBJECT

 public:
  using QTableView::QTableView;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  // The frame around the keyboard's row spans every cell: repaint them all when it moves or shows.
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void tick_selected();
};
