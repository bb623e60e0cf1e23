#pragma once
#include "devices/pages/snapshot_model.h"
#include "devices/volume_item.h"

// The volume page's rows: element 0 the header item, then one volume per row.
class volume_model_c : public snapshot_model_c<volume_item_s> {
 public:
  using snapshot_model_c::snapshot_model_c;
};
