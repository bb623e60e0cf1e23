/*
 * Shows the list's pictures as a grid of checkable tiles. add_tile makes a blank tile and stores
 * its list row in UserRole, and set_picture later swaps in the picture. Both block signals, so
 * only other changes, such as a click on the tick box, reach tile_ticked. Clicks and ticks are
 * reported by list row, not by tile position.
 */
#include "results/pages/thumbnail_view.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>

namespace {
// A light frame where the picture will be, so that tiles keep their places while pictures come.
QIcon blank_tile() {
  QPixmap blank(thumbnail_view_c::edge, thumbnail_view_c::edge);
  blank.fill(QColor(240, 244, 250));
  QPainter painter(&blank);
  painter.setPen(QColor(200, 214, 235));
  // The frame is drawn one pixel inside, so it spans pixels 0 to 95 of a 96-pixel tile.
  painter.drawRect(0, 0, thumbnail_view_c::edge - 1, thumbnail_view_c::edge - 1);
  return QIcon(blank);
}
}  // namespace

thumbnail_view_c::thumbnail_view_c(QWidget* parent) : QListWidget(parent), blank_(blank_tile()) {
  setObjectName("lv_thumbnails");
  setViewMode(QListView::IconMode);
  setIconSize(QSize(edge, edge));
  // With edge 96 each grid cell is 144 by 136 pixels.
  setGridSize(QSize(edge + 48, edge + 40));  // room for the tick box left of the picture
  setResizeMode(QListView::Adjust);
  setMovement(QListView::Static);
  setUniformItemSizes(true);
  setWordWrap(false);
  setTextElideMode(Qt::ElideMiddle);
  setStyleSheet("QListWidget{border-style: none;border: 1px solid #8bb8fe;}");
  connect(this, &QListWidget::itemChanged, this, [this](QListWidgetItem* tile) {
    emit tile_ticked(list_row(tile), tile->checkState() == Qt::Checked);
  });
  connect(this, &QListWidget::itemClicked, this,
          [this](QListWidgetItem* tile) { emit tile_clicked(list_row(tile)); });
}

void thumbnail_view_c::add_tile(const QString& name, bool checked, int list_row) {
  const QSignalBlocker quiet(this);  // adding is no tick by the user
  auto* tile = new QListWidgetItem(blank_, name, this);
  tile->setToolTip(name);
  // list_row reads this value back, so the signals carry the list row it holds.
  tile->setData(Qt::UserRole, list_row);
  tile->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
  tile->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

void thumbnail_view_c::set_picture(int tile, const QImage& picture) {
  // item() gives null for an index out of range, so such a call does nothing.
  if (QListWidgetItem* at = item(tile)) {
    const QSignalBlocker quiet(this);
    at->setIcon(QIcon(QPixmap::fromImage(picture)));
  }
}

int thumbnail_view_c::list_row(const QListWidgetItem* tile) { return tile->data(Qt::UserRole).toInt(); }
