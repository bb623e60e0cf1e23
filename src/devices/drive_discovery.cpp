#include "devices/drive_discovery.h"

#include <deque>
#include <mutex>

#include "devices/volume_discovery.h"
#include "platform/drive_facts.h"
#include "platform/drive_list.h"

namespace {

published_list<drive_item_s> items;
std::mutex run_lock;  // one run at a time, so the last run started is the one left published

// Geometry records are handed out by pointer and outlive every list that refers to them.
std::deque<disk_geometry_s>& geometries() {
  static std::deque<disk_geometry_s> all;
  return all;
}
std::mutex geometries_lock;

}  // namespace

drive_item_s drive_item_from_facts(const platform::drive_facts_s& f) {
  disk_geometry_s g;
  g.bytes_per_sector = f.bytes_per_sector;
  g.tracks_per_cylinder = f.heads != 0 && f.sectors_per_track != 0 ? f.heads : 255;
  g.sectors_per_track = f.heads != 0 && f.sectors_per_track != 0 ? f.sectors_per_track : 63;
  uint64_t sectors = f.bytes_per_sector ? f.size / f.bytes_per_sector : 0;
  uint64_t per_cylinder = uint64_t{g.tracks_per_cylinder} * g.sectors_per_track;
  g.cylinders = static_cast<int64_t>((sectors + per_cylinder - 1) / per_cylinder);
  drive_item_s item;
  {
    std::lock_guard<std::mutex> guard(geometries_lock);
    geometries().push_back(g);  // a deque never moves what it holds
    item.geometry = &geometries().back();
  }
  item.path = QString::fromStdString(f.path);
  item.size = f.size;
  item.read_error = QString::fromStdString(f.read_error);
  return item;
}

int enumerate_drives(const std::vector<platform::drive_facts_s>& facts, bool ask_health) {
  register_device_types();
  std::vector<drive_item_s> listed{drive_item_s{}};
  for (size_t n = 0; n < facts.size(); ++n) {
    const platform::drive_facts_s& f = facts[n];
    if (!f.known) break;     // a drive that cannot be asked ends the walk
    if (!f.ready) continue;  // an empty card reader must not hide the drives after it
    listed.push_back(drive_item_from_facts(f));
    if (ask_health) listed.back().health = f.image ? image_health() : query_drive_health(listed.back().path);
  }
  items.publish(std::move(listed));
  return 0;
}

int enumerate_drives() {
  std::lock_guard<std::mutex> guard(run_lock);
  platform::rescan_disks();
  std::vector<platform::drive_facts_s> facts;
  size_t count = platform::drives().size();
  for (size_t n = 0; n < count; ++n) facts.push_back(platform::query_drive(static_cast<int>(n)));
  return enumerate_drives(facts, true);
}

drive_list drive_items() { return items.get(); }
