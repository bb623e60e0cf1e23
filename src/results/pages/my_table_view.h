#pragma once
#include <QTableView>

// The file list's view: moving the current row with the keyboard acts as a click on the row
// reached, so the preview follows (and, in the check column, the box toggles).
class MyQTableView : public QTableView {
  Q_OBJECT

 public:
  using QTableView::QTableView;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};
