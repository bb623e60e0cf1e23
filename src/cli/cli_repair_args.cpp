#include "cli/cli_repair_args.h"

#include "cli/cli_args.h"
#include "cli/cli_output.h"
#include "devices/device_argument.h"
#include "platform/device_name.h"
#include "results/output_check.h"
#include "text/language.h"

int cli_repair_args(const QString& command, const cli_args_s& args, const QString& writes,
                    bool takes_replace_valid, cli_repair_args_s* out, bool volume_argument) {
  bool confirmed = false, usable = true;
  for (qsizetype i = 0; i < args.args.size() && usable; ++i) {
    const QString& a = args.args[i];
    if (a == "--yes")
      confirmed = true;
    else if (a == "--replace-valid" && takes_replace_valid)
      out->replace_valid = true;
    else if (a == "--backup" && i + 1 < args.args.size())
      out->backup = args.args[++i];
    else if (!a.startsWith("--") && out->drive_name.isEmpty())
      out->drive_name = a;
    else
      usable = false;
  }
  if (!usable || out->drive_name.isEmpty()) {
    cli_error(QString("usage: %1 %2 --yes [--backup FILE]%3")
                  .arg(command, volume_argument ? "VOLUME" : "DRIVE",
                       takes_replace_valid ? " [--replace-valid]" : ""));
    return cli_usage;
  }
  if (!confirmed) {
    cli_error(QString("%1: %2: rewrites %3; add --yes to confirm").arg(command, out->drive_name, writes));
    return cli_usage;
  }
  QString error;
  QString drive_name = out->drive_name;
  if (volume_argument) {
    platform::device_location_s at;
    std::string located;
    if (!volume_from_argument(out->drive_name, &out->volume, &error)) {
      cli_error(error);
      return cli_failed;
    }
    if (!platform::locate_device(out->volume.device_name.toStdString(), &at, &located)) {
      cli_error(QString::fromStdString(located));
      return cli_failed;
    }
    drive_name = QString::fromStdString(at.path);
  }
  if (!drive_from_argument(drive_name, &out->drive, &error)) {
    cli_error(error);
    return cli_failed;
  }
  // The backup of what is rewritten may not be the drive itself, nor a file on it.
  if (!out->backup.isEmpty())
    if (const failure_s refused = output_refusal(out->backup, output_source_of_drive(drive_name));
        refused.failed()) {
      cli_error(command + ": " + refused.reason);
      return cli_failed;
    }
  // The messages, and the changes a refusal lists, in the language table's words.
  if (language_table.empty()) load_language(QStringLiteral("English"), false);
  return cli_ok;
}
