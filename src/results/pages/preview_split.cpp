/*
 * Stacks the preview pane above a lower widget holding the filter bar and the list. Until
 * splitterMoved sets moved_, every resize sets the split again.
 */
#include "results/pages/preview_split.h"

#include <QVBoxLayout>

#include "results/pages/preview_pane.h"

preview_split_c::preview_split_c(QWidget* filters, QWidget* list, QWidget* parent)
    : QSplitter(Qt::Vertical, parent), pane_(new preview_pane_c(this)) {
  setObjectName("preview_split");
  // Neither part can be dragged shut: the pane keeps 40 pixels and the list keeps 80.
  setChildrenCollapsible(false);
  setHandleWidth(7);
  setStyleSheet("QSplitter::handle:hover{background:rgb(215,230,250);}");
  auto* lower = new QWidget(this);
  auto* layout = new QVBoxLayout(lower);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(5);
  layout->addWidget(filters);
  layout->addWidget(list, 1);
  pane_->setMinimumHeight(40);
  list->setMinimumHeight(80);
  addWidget(pane_);
  addWidget(lower);
  setStretchFactor(0, 2);
  setStretchFactor(1, 3);
  connect(this, &QSplitter::splitterMoved, this, [this] { moved_ = true; });
}

void preview_split_c::resizeEvent(QResizeEvent* event) {
  QSplitter::resizeEvent(event);
  if (moved_) return;
  // For example, a height of 500 gives max(40, 200 - 30) = 170 for the preview and 500 - 170 - 7 =
  // 323 below the handle.
  const int preview = std::max(40, int(height() * 0.4) - 30);
  setSizes({preview, height() - preview - handleWidth()});
}
