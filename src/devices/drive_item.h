#pragma once
#include <QMetaType>
#include <QString>
#include <cstdint>

#include "devices/drive_health.h"

// Geometry of a drive as the partition table rebuild needs it.
struct disk_geometry_s {
  int64_t cylinders = 0;
  uint32_t media_type = 0;
  uint32_t tracks_per_cylinder = 0;  // heads
  uint32_t sectors_per_track = 0;
  uint32_t bytes_per_sector = 0;
};

// One physical drive (or attached image); a description, not a handle. The blank header item
// (element 0 of drive_items) has no geometry.
struct drive_item_s {
  QString path;                               // device node ("/dev/sdb") or the image's absolute path
  uint64_t size = 0;                          // the device's true byte size
  const disk_geometry_s* geometry = nullptr;  // lives until exit
  drive_health_s health;                      // SMART; not available for images and until asked
  QString read_error;                         // why the user cannot open it for reading; empty: can
};
Q_DECLARE_METATYPE(drive_item_s)
