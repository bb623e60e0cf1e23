#include <QFile>

#include "cli/cli_commands.h"
#include "cli/cli_engine_run.h"
#include "cli/cli_output.h"
#include "cli/cli_rows.h"
#include "cli/cli_table.h"
#include "devices/device_argument.h"
#include "engines/raw/raw_recovery_c.h"
#include "engines/raw/scan_file.h"

namespace {

const char usage[] = "usage: resume FILE.sav [--out DIR] [--force]";

}  // namespace

// A deep scan's results without scanning again: the scan file names the volume it was made on,
// which must be there under exactly that name (an image it names is attached first), be a volume
// or a disk image, and still match what the file says of it. Rows are listed and written one at
// a time, in the order the scan found them.
int cmd_resume(const cli_args_s& args) {
  QString file, out;
  bool force = false;
  const QStringList& a = args.args;
  for (qsizetype i = 0; i < a.size(); ++i) {
    if (a[i] == QLatin1String("--out") && i + 1 < a.size())
      out = a[++i];
    else if (a[i] == QLatin1String("--force"))
      force = true;
    else if (a[i].startsWith(QLatin1String("--")) || !file.isEmpty()) {
      cli_error(QString("resume: unexpected '%1' (%2)").arg(a[i], usage));
      return cli_usage;
    } else
      file = a[i];
  }
  if (file.isEmpty()) {
    cli_error(QString("resume: which scan file? (%1)").arg(usage));
    return cli_usage;
  }

  cli_scan_s scan;
  auto* raw = new raw_recovery_c;
  scan.engine.reset(raw);
  const QString device_path = raw->load_result(QFile::encodeName(file));
  if (device_path.isEmpty()) {
    cli_error(QString("resume: %1: %2")
                  .arg(file, raw->load_error().isEmpty() ? "names no volume" : raw->load_error()));
    return cli_failed;
  }
  const QString shown = scan_file::printable(device_path.toLocal8Bit());
  QString error;
  if (!volume_from_argument(device_path, &scan.volume, &error) ||
      scan.volume.volume_guid_path != device_path) {
    cli_error(QString("resume: %1 was made on %2, which is not here").arg(file, shown));
    return cli_failed;
  }
  raw->set_volume(scan.volume);
  if (!raw->check_volume(&error)) {
    cli_error(QString("resume: %1 does not fit %2: %3").arg(file, shown, error));
    return cli_failed;
  }
  if (!raw->scan_info().finished)
    cli_error(QString("resume: %1 holds a scan stopped part-way; go on with 'scan %2 --deep --continue %1'")
                  .arg(file, shown));

  if (!out.isEmpty()) {
    if (!force && !cli_output_folder_allowed("resume", out, scan.volume)) return cli_failed;
    return cli_write_rows(
        *raw, [raw](const std::function<void(const scan_row_s&)>& each) { raw->for_each_row(each); }, out,
        args.json);
  }
  QList<QStringList> table = {{"ID", "SIZE", "OFFSET", "PATH"}};
  raw->for_each_row([&](const scan_row_s& row) {
    if (args.json)
      cli_print_json(scan_row_json(row));
    else
      table << QStringList{QString::number(row.id), QString::number(row.size), QString::number(row.offset),
                           row.path};
  });
  if (!args.json) cli_print_table(table);
  return cli_ok;
}
