#include <QDateTime>

#include "cli/cli_commands.h"
#include "cli/cli_engine_run.h"
#include "cli/cli_output.h"
#include "cli/cli_rows.h"
#include "results/scan_rows.h"
#include "cli/cli_table.h"
#include "cli/cli_unreadable.h"

namespace {

QString time_text(int64_t seconds) {
  return seconds ? QDateTime::fromSecsSinceEpoch(seconds).toString("yyyy-MM-dd HH:mm:ss") : QString();
}

}  // namespace

int cmd_scan(const cli_args_s& args) {
  QString volume;
  bool deep = false;
  for (const QString& a : args.args) {
    if (a == QLatin1String("--deep")) deep = true;
    else if (a.startsWith(QLatin1String("--")) || !volume.isEmpty()) {
      cli_error(QString("scan: unexpected '%1' (usage: scan VOLUME [--deep])").arg(a));
      return cli_usage;
    } else volume = a;
  }
  if (volume.isEmpty()) {
    cli_error("scan: which volume? (usage: scan VOLUME [--deep])");
    return cli_usage;
  }
  cli_scan_s scan;
  if (const int code = cli_find_volume(volume, deep, &scan); code != cli_ok) return code;
  if (const int code = cli_run_scan(volume, &scan); code != cli_ok) {
    if (scan.engine) cli_report_unreadable(volume, scan.engine->unreadable_ranges(), args.json);  // often the reason
    return code;
  }

  const QList<scan_row_s> rows = scan_rows(*scan.engine);
  QList<QStringList> table = {{"ID", "SIZE", "MODIFIED", "CREATED", "FLAGS", "PATH"}};
  for (const scan_row_s& row : rows) {
    if (args.json) {
      cli_print_json(scan_row_json(row));
      continue;
    }
    const QString marks = QString(row.directory ? "d" : "-") + (row.deleted ? "x" : "-");
    table << QStringList{QString::number(row.id), row.directory ? QString() : QString::number(row.size),
                         time_text(row.modified), time_text(row.created), marks,
                         row.path.isEmpty() ? "?/" + row.name : row.path};
  }
  if (!args.json) cli_print_table(table);
  cli_report_unreadable(volume, scan.engine->unreadable_ranges(), args.json);
  return cli_ok;
}
