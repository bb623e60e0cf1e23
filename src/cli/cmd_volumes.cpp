#include <QJsonObject>

#include "cli/cli_commands.h"
#include "cli/cli_images.h"
#include "cli/cli_output.h"
#include "cli/cli_table.h"
#include "devices/volume_discovery.h"
#include "devices/volume_text.h"
#include "platform/device_name.h"
#include "text/size_text.h"

namespace {

qint64 start_sector_of(const volume_item_s& v) {
  platform::device_location_s at;
  return platform::locate_device(v.device_name.toStdString(), &at) ? static_cast<qint64>(at.start_sector) : 0;
}

}  // namespace

int cmd_volumes(const cli_args_s& args) {
  if (const int attached = cli_attach_images(args.args); attached != cli_ok) return attached;
  if (enumerate_volumes() != 0) {
    cli_error("volumes: the system's block devices cannot be listed (is /sys mounted?)");
    return cli_failed;
  }
  QList<QStringList> rows = {{"PATH", "DEVICE", "FS", "LABEL", "SIZE", "FREE", "DISK", "PART", "START"}};
  const volume_list volumes = volume_items();
  for (const volume_item_s& v : *volumes) {
    if (v.display_path.isEmpty()) continue;  // the header item
    qint64 start = start_sector_of(v);
    if (args.json) {
      cli_print_json({{"device_name", v.device_name},
                      {"volume_guid_path", v.volume_guid_path},
                      {"label", v.label},
                      {"file_system", v.file_system},
                      {"boot_from_backup", v.boot_from_backup},
                      {"display_path", v.display_path},
                      {"total_bytes", static_cast<qint64>(v.total_bytes)},
                      {"free_bytes", static_cast<qint64>(v.free_bytes)},
                      {"partition_number", v.partition_number},
                      {"disk_number", v.disk_number},
                      {"start_sector", start}});
    } else {
      rows << QStringList{v.display_path,
                          v.device_name,
                          volume_file_system_text(v),
                          v.label,
                          format_size(v.total_bytes),
                          format_size(v.free_bytes),
                          QString::number(v.disk_number),
                          QString::number(v.partition_number),
                          QString::number(start)};
    }
  }
  if (!args.json) cli_print_table(rows);
  return cli_ok;
}
