#pragma once
#include <QLabel>

class QAbstractItemModel;
class result_view_c;

// "3 files ticked, 12.40M": how many files of the scan are ticked and their size together, what
// Recover would write. Follows every change of the file list (a tick, a new list, a new scan),
// once per turn of the event loop however many rows changed; empty while nothing is ticked.
class ticked_line_c : public QLabel {
  Q_OBJECT

 public:
  // `results` holds the ticks; `list` is the model the file list shows. Neither is owned.
  ticked_line_c(const result_view_c& results, QAbstractItemModel* list, QWidget* parent);

  void refresh();  // at once, without waiting for the event loop

 private:
  void refresh_soon();

  const result_view_c& results_;
  bool pending_ = false;
};
