#pragma once
#include <QString>
#include <vector>

#include "devices/volume_item.h"

// The volume a loaded scan file belongs to: the one whose volume_guid_path equals the stored
// device path exactly ("/dev/sdb1" must not pick "/dev/sdb10"). Index into `volumes`, or -1.
int find_scan_volume(const std::vector<volume_item_s>& volumes, const QString& device_path);
