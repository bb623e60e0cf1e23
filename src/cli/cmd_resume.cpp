#include "cli/cli_commands.h"
#include "cli/cli_engine_run.h"
#include "cli/cli_output.h"
#include "cli/cli_rows.h"
#include "cli/cli_table.h"
#include "devices/device_argument.h"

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
  // The volume is looked for under exactly the name the file holds; an image it names is attached.
  const failure_s refused = scan.session.load(file, [](const QString& device, volume_item_s* volume) {
    QString error;
    return volume_from_argument(device, volume, &error);
  });
  if (refused.failed()) {
    cli_error(QString("resume: %1").arg(refused.reason));
    return cli_failed;
  }
  scan.volume = scan.session.volume();
  recovery_base_c& engine = *scan.session.engine();
  if (scan.session.loaded_unfinished())
    cli_error(QString("resume: %1 holds a scan stopped part-way; go on with 'scan %2 --deep --continue %1'")
                  .arg(file, scan.volume.volume_guid_path));

  if (!out.isEmpty()) {
    if (!cli_output_allowed("resume", out, scan.volume, {file}, force)) return cli_failed;
    return cli_write_rows(
        engine, [&engine](const std::function<void(const scan_row_s&)>& each) { engine.for_each_row(each); },
        out, args.json);
  }
  QList<QStringList> table = {{"ID", "SIZE", "OFFSET", "PATH"}};
  engine.for_each_row([&](const scan_row_s& row) {
    if (args.json)
      cli_print_scan_row(row);
    else
      table << QStringList{QString::number(row.id), QString::number(row.size), QString::number(row.offset),
                           row.path};
  });
  if (!args.json) cli_print_table(table);
  return cli_ok;
}
