/*
 * Shows the count and total size of the ticked files. Every change signal of the file model leads
 * to refresh_soon, which queues at most one refresh per turn of the event loop. refresh reads the
 * totals from result_view_c, which counts ticks across the whole scan, not just the rows shown.
 */
#include "results/pages/ticked_line.h"

#include <QAbstractItemModel>
#include <QTimer>

#include "results/pages/result_view.h"
#include "text/language.h"
#include "text/size_text.h"

ticked_line_c::ticked_line_c(const result_view_c& results, QAbstractItemModel* list, QWidget* parent)
    : QLabel(parent), results_(results) {
  setObjectName("lbl_ticked");
  setFont(QFont("Verdana", 8));
  setAlignment(Qt::AlignCenter);
  setWordWrap(true);
  connect(list, &QAbstractItemModel::dataChanged, this, &ticked_line_c::refresh_soon);
  connect(list, &QAbstractItemModel::modelReset, this, &ticked_line_c::refresh_soon);
  connect(list, &QAbstractItemModel::rowsInserted, this, &ticked_line_c::refresh_soon);
  connect(list, &QAbstractItemModel::rowsRemoved, this, &ticked_line_c::refresh_soon);
}

void ticked_line_c::refresh_soon() {
  // While a refresh is queued, further signals add nothing; 500 dataChanged signals in one pass
  // give one refresh.
  if (pending_) return;
  pending_ = true;
  QTimer::singleShot(0, this, &ticked_line_c::refresh);
}

void ticked_line_c::refresh() {
  // Cleared first, so a change that arrives after this point queues a new refresh.
  pending_ = false;
  const result_view_c::checked_total_s total = results_.checked_total();
  if (total.files == 0)
    setText({});
  else if (total.files == 1)
    setText(language_text("recovery_ticked_one").arg(format_size(total.bytes)));
  else
    setText(language_text("recovery_ticked").arg(total.files).arg(format_size(total.bytes)));
}
