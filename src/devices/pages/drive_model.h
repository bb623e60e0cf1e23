#pragma once
#include "devices/drive_item.h"
#include "devices/pages/snapshot_model.h"

// The drive page's rows: element 0 the header item, then one drive per row.
class drive_model_c : public snapshot_model_c<drive_item_s> {
 public:
  using snapshot_model_c::snapshot_model_c;
};
