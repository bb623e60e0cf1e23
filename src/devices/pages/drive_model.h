#pragma once
#include "devices/drive_item.h"
#include "devices/pages/snapshot_model.h"

// The drive page's rows: element 0 the header item, then one drive per row. A drive's tooltip is
// its whole SMART line, which the row may have to cut short.
class drive_model_c : public snapshot_model_c<drive_item_s> {
 public:
  using snapshot_model_c::snapshot_model_c;

  QVariant data(const QModelIndex& index, int role) const override {
    const drive_item_s* row = item(index.row());
    if (role == Qt::ToolTipRole)
      return row && row->geometry ? QVariant(health_text(row->health)) : QVariant();
    return snapshot_model_c::data(index, role);
  }
};
