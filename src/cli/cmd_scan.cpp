#include <QDateTime>

#include "cli/cli_commands.h"
#include "cli/cli_engine_run.h"
#include "cli/cli_output.h"
#include "cli/cli_rows.h"
#include "results/scan_rows.h"
#include "cli/cli_table.h"

namespace {

const char usage[] = "usage: scan VOLUME [--deep [--save-scan FILE.sav] [--continue FILE.sav]]";

QString time_text(int64_t seconds) {
  return seconds ? QDateTime::fromSecsSinceEpoch(seconds).toString("yyyy-MM-dd HH:mm:ss") : QString();
}

}  // namespace

int cmd_scan(const cli_args_s& args) {
  QString volume, save_scan, continue_from;
  bool deep = false;
  const QStringList& a = args.args;
  for (qsizetype i = 0; i < a.size(); ++i) {
    const bool has_value = i + 1 < a.size() && !a[i + 1].startsWith(QLatin1String("--"));
    if (a[i] == QLatin1String("--deep")) deep = true;
    else if (a[i] == QLatin1String("--save-scan") && has_value) save_scan = a[++i];
    else if (a[i] == QLatin1String("--continue") && has_value) continue_from = a[++i];
    else if (a[i].startsWith(QLatin1String("--")) || !volume.isEmpty()) {
      cli_error(QString("scan: unexpected '%1' (%2)").arg(a[i], usage));
      return cli_usage;
    } else volume = a[i];
  }
  if (volume.isEmpty() || (!deep && !(save_scan.isEmpty() && continue_from.isEmpty()))) {
    cli_error(QString("scan: %1 (%2)").arg(volume.isEmpty() ? "which volume?" : "only a --deep scan has a scan file", usage));
    return cli_usage;
  }
  cli_scan_s scan;
  if (const int code = cli_find_volume(volume, deep, &scan); code != cli_ok) return code;
  if (deep)
    if (const int code = cli_prepare_deep("scan", &scan, save_scan, continue_from); code != cli_ok) return code;
  if (const int code = cli_run_scan(volume, args, &scan, args.json); code != cli_ok) return code;
  if (scan.rows_printed) return cli_ok;

  QList<QStringList> table = {{"ID", "SIZE", "MODIFIED", "CREATED", "FLAGS", "PATH"}};
  for_each_scan_row(*scan.engine, [&](const scan_row_s& row) {
    if (args.json) return cli_print_json(scan_row_json(row));
    const QString marks = QString(row.directory ? "d" : "-") + (row.deleted ? "x" : "-");
    table << QStringList{QString::number(row.id), row.directory ? QString() : QString::number(row.size),
                         time_text(row.modified), time_text(row.created), marks,
                         row.path.isEmpty() ? "?/" + row.name : row.path};
  });
  if (!args.json) cli_print_table(table);
  return cli_ok;
}
