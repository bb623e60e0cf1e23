#include "cli/cli_write_rows.h"

#include <QDir>
#include <QFileInfo>

#include "cli/cli_args.h"
#include "cli/cli_output.h"
#include "engines/recovery_base_c.h"
#include "platform/same_volume.h"
#include "results/recovered_name.h"

namespace {

QString target_for(const scan_row_s& row, const QString& out, QString* error) {
  QString folder = out;
  for (const QString& f : row.folders) folder += u'/' + safe_file_name(f);
  if (!QDir().mkpath(folder)) return *error = QString("%1: cannot create the folder").arg(folder), QString();
  return claim_unused_target(folder, safe_file_name(row.name), error);
}

}  // namespace

bool cli_output_folder_allowed(const QString& command, const QString& out, const volume_item_s& volume) {
  if (!platform::lies_on_volume(QFileInfo(out).absoluteFilePath().toStdString(), volume.device_name.toStdString(),
                                volume.display_path.toStdString()))
    return true;
  cli_error(QString("%1: %2 lies on the volume being recovered (%3); writing there can overwrite the deleted "
                    "files. Choose a folder on another disk, or add --force")
                .arg(command, out, volume.device_name));
  return false;
}

int cli_write_rows(recovery_base_c& engine, const QList<scan_row_s>& rows, const QString& out, bool json) {
  int failed = 0;
  for (const scan_row_s& row : rows) {
    QString error;
    const QString target = target_for(row, out, &error);
    const bool written = !target.isEmpty() && engine.recover_file(row.id, target) == 0;
    if (!written) {
      ++failed;
      cli_error(QString("%1 (id %2) not written%3")
                    .arg(row.path.isEmpty() ? row.name : row.path)
                    .arg(row.id)
                    .arg(target.isEmpty() ? ": " + error : QString()));
    }
    if (json)
      cli_print_json({{"id", static_cast<qint64>(row.id)}, {"path", row.path}, {"target", target},
                      {"written", written}});
    else if (written)
      cli_print_line(target);
  }
  if (rows.isEmpty()) cli_error("nothing to write");
  return failed == 0 ? cli_ok : cli_failed;
}
