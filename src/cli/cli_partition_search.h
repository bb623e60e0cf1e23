#pragma once
#include <QList>
#include <QString>

#include "devices/drive_item.h"
#include "partition/partition_item.h"

class partition_repair_c;

// A DRIVE argument opened for the partition commands: the drive item and the geometry it points to.
struct cli_drive_s {
  disk_geometry_s geometry;
  drive_item_s item;
};

// Fills `drive` from a device node or image path; prints the reason and returns false when it
// cannot be read.
bool cli_open_drive(const QString& name, cli_drive_s& drive);

// Runs `search` on its drive and waits for it, printing each find as it comes (a JSON object per
// line, or a table row) and the progress on stderr when that is a terminal.
void cli_run_partition_search(partition_repair_c& search, bool json);
