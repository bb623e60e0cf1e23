#include "devices/volume_discovery.h"

#include <algorithm>
#include <mutex>

#include "devices/drive_item.h"
#include "devices/file_system_name.h"
#include "platform/drive_list.h"
#include "platform/volume_facts.h"

namespace {

published_list<volume_record_s> records;
published_list<volume_item_s> items;
std::mutex run_lock;  // one run at a time, so the last run started is the one left published

// Optical and network volumes are never scanned. Volumes the user may not read are listed all the
// same, marked, so the window can say why and how to get the rights instead of hiding them.
bool passes_first_filter(const volume_record_s& r) {
  return r.drive_type != drive_cdrom && r.drive_type != drive_remote;
}

QString first_mount_path(const volume_record_s& r) {
  return r.mount_paths.isEmpty() ? QString() : r.mount_paths.first();
}

}  // namespace

volume_record_s volume_record_from_facts(const platform::volume_facts_s& f) {
  volume_record_s r;
  r.device_name = QString::fromStdString(f.device_name);
  r.volume_guid_path = r.device_name;
  for (const std::string& path : f.mount_paths) r.mount_paths << QString::fromStdString(path);
  // An unmounted volume, the right state for recovery, is listed under its device node.
  if (r.mount_paths.isEmpty() && !r.device_name.isEmpty()) r.mount_paths << r.device_name;
  r.display_path = r.mount_paths.isEmpty() ? r.device_name : r.mount_paths.first();
  if (r.mount_paths.isEmpty()) return r;  // drive type unknown, location never asked
  r.drive_type = f.optical ? drive_cdrom : f.removable ? drive_removable : drive_fixed;
  r.label = QString::fromStdString(f.label);
  r.file_system = file_system_name(f.fs_type, f.fs_version);
  r.boot_from_backup = f.boot_from_backup;
  r.total_bytes = f.total_bytes;
  r.free_bytes = f.free_bytes;
  if (r.drive_type == drive_fixed || r.drive_type == drive_removable) {
    r.partition_number = f.partition_number;
    r.disk_number = f.disk_number;
  }
  r.user_is_admin = f.readable;
  r.read_error = QString::fromStdString(f.read_error);
  return r;
}

volume_item_s volume_item_from_record(const volume_record_s& r) {
  volume_item_s item;
  item.device_name = r.device_name;
  item.volume_guid_path = r.volume_guid_path;
  item.label = r.label;
  item.file_system = r.file_system;
  item.display_path = r.display_path;
  item.total_bytes = r.total_bytes;
  item.free_bytes = r.free_bytes;
  item.partition_number = r.partition_number;
  item.disk_number = r.disk_number;
  item.boot_from_backup = r.boot_from_backup;
  item.readable = r.user_is_admin;
  item.read_error = r.read_error;
  return item;
}

int enumerate_volumes(const std::optional<std::vector<platform::volume_facts_s>>& facts) {
  register_device_types();
  std::vector<volume_record_s> kept;
  std::vector<volume_item_s> listed;
  if (facts) {
    for (const platform::volume_facts_s& f : *facts) {
      if (f.device_name.empty()) continue;  // a volume without a name is never listed
      volume_record_s r = volume_record_from_facts(f);
      if (passes_first_filter(r)) kept.push_back(r);
    }
    std::sort(kept.begin(), kept.end(), [](const volume_record_s& a, const volume_record_s& b) {
      return first_mount_path(a) < first_mount_path(b);  // UTF-16 code units, case-sensitive
    });
    listed.push_back(volume_item_s{});
    for (const volume_record_s& r : kept)
      if (r.partition_number != -1 && r.disk_number != -1) listed.push_back(volume_item_from_record(r));
  }
  records.publish(std::move(kept));
  items.publish(std::move(listed));
  return facts ? 0 : -1;
}

int enumerate_volumes() {
  std::lock_guard<std::mutex> guard(run_lock);
  platform::rescan_disks();
  return enumerate_volumes(platform::gather_volume_facts());
}

list_snapshot<volume_record_s> volume_records() { return records.get(); }
volume_list volume_items() { return items.get(); }

void register_device_types() {
  qRegisterMetaType<volume_item_s>("volume_item_s");
  qRegisterMetaType<drive_item_s>("drive_item_s");
}
