/*
 * Opens a drive for a table rewrite, refusing in order on a wrong sector size reported by the
 * drive's geometry, on any busy part, on an open failure, and on the opened device's own sector
 * size, then switches to unbuffered I/O. The comma expressions set *refused and return null
 * together.
 */
#include "partition/table_drive.h"

#include "devices/drive_item.h"
#include "platform/device.h"
#include "platform/disk_usage.h"

std::unique_ptr<platform::device> open_table_drive(const drive_item_s& drive, rewrite_result_s* refused,
                                                   bool any_sector_size) {
  using st = rewrite_status_e;
  // A bytes_per_sector of 0 is taken as unknown, and the device's own size is checked after
  // opening.
  if (!any_sector_size && drive.geometry && drive.geometry->bytes_per_sector &&
      drive.geometry->bytes_per_sector != 512)
    return *refused = {st::sector_size, {}, {}}, nullptr;
  const std::string path = drive.path.toStdString();
  if (const std::string busy = platform::busy_part_of(path); !busy.empty())
    return *refused = {st::mounted, {}, QString::fromStdString(busy)}, nullptr;
  std::string error;
  auto device = platform::device::open(path, platform::open_mode::read_write, &error);
  if (!device) return *refused = {st::open_failed, {}, QString::fromStdString(error)}, nullptr;
  if (!any_sector_size && device->sector_size() != 512) return *refused = {st::sector_size, {}, {}}, nullptr;
  device->set_direct_io(true);
  return device;
}
