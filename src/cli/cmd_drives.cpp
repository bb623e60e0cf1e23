#include <QJsonObject>

#include "cli/cli_commands.h"
#include "cli/cli_images.h"
#include "cli/cli_output.h"
#include "cli/cli_table.h"
#include "devices/drive_discovery.h"
#include "devices/drive_health.h"
#include "platform/drive_list.h"
#include "text/language.h"
#include "text/size_text.h"

namespace {

// A count the drive reports, or null where it reports none.
QJsonValue count_value(int64_t count) {
  return count < 0 ? QJsonValue() : QJsonValue(static_cast<qint64>(count));
}

}  // namespace

int cmd_drives(const cli_args_s& args) {
  if (const int attached = cli_attach_images(args.args); attached != cli_ok) return attached;
  // The health column in the language table's words.
  if (language_table.empty()) load_language(QStringLiteral("English"), false);
  enumerate_drives();
  QList<QStringList> rows = {
      {"DRIVE", "PATH", "SIZE", "BYTES", "SECTOR", "CYLINDERS", "HEADS", "SECTORS/TRACK", "HEALTH"}};
  const drive_list drives = drive_items();
  for (const drive_item_s& d : *drives) {
    if (!d.geometry) continue;  // the header item
    const disk_geometry_s& g = *d.geometry;
    if (args.json) {
      cli_print_json({{"path", d.path},
                      {"size", static_cast<qint64>(d.size)},
                      {"bytes_per_sector", static_cast<qint64>(g.bytes_per_sector)},
                      {"cylinders", static_cast<qint64>(g.cylinders)},
                      {"heads", static_cast<qint64>(g.tracks_per_cylinder)},
                      {"sectors_per_track", static_cast<qint64>(g.sectors_per_track)},
                      {"health", health_word(d.health)},
                      {"health_reason", d.health.reason},
                      {"reallocated_sectors", count_value(d.health.reallocated)},
                      {"pending_sectors", count_value(d.health.pending)},
                      {"offline_uncorrectable", count_value(d.health.uncorrectable)},
                      {"media_errors", count_value(d.health.media_errors)},
                      {"image_first", d.health.image_first()}});
    } else {
      rows << QStringList{QString::number(platform::find_drive(d.path.toStdString())),
                          d.path,
                          format_size(d.size),
                          QString::number(d.size),
                          QString::number(g.bytes_per_sector),
                          QString::number(g.cylinders),
                          QString::number(g.tracks_per_cylinder),
                          QString::number(g.sectors_per_track),
                          health_text(d.health)};
    }
  }
  if (!args.json) cli_print_table(rows);
  return cli_ok;
}
