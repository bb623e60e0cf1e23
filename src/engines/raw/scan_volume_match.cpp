/*
 * Finds the volume whose path equals the scan file's stored path exactly; an empty path matches
 * none.
 */
#include "engines/raw/scan_volume_match.h"

int find_scan_volume(const std::vector<volume_item_s>& volumes, const QString& device_path) {
  if (device_path.isEmpty()) return -1;
  for (int i = 0; i < int(volumes.size()); ++i) {
    if (volumes[i].volume_guid_path == device_path) return i;
  }
  return -1;
}
