#include <QDateTime>
#include <algorithm>

#include "cli/cli_commands.h"
#include "cli/cli_engine_run.h"
#include "cli/cli_filter_args.h"
#include "cli/cli_output.h"
#include "cli/cli_rows.h"
#include "cli/cli_table.h"
#include "cli/cli_unreadable.h"
#include "results/scan_csv.h"
#include "results/scan_rows.h"

namespace {

const QString usage =
    QString(
        "usage: scan VOLUME [--deep [--save-scan FILE.sav] [--continue FILE.sav]] [--lost-records] %1 "
        "[--csv FILE [--force]]")
        .arg(cli_filter_usage);

struct scan_options_s {
  QString volume, csv, save_scan, continue_from;
  bool deep = false, force = false, lost_records = false;
  scan_filter_s filter;
};

bool parse(const QStringList& args, scan_options_s* o, QString* error) {
  for (qsizetype i = 0; i < args.size(); ++i) {
    const QString& a = args[i];
    const filter_arg_e filter = take_filter_arg(args, &i, &o->filter, error);
    if (filter == filter_arg_e::bad) return false;
    if (filter == filter_arg_e::taken) continue;
    const bool has_value = i + 1 < args.size() && !args[i + 1].startsWith(QLatin1String("--"));
    if (a == QLatin1String("--deep"))
      o->deep = true;
    else if (a == QLatin1String("--lost-records"))
      o->lost_records = true;
    else if (a == QLatin1String("--save-scan") && has_value)
      o->save_scan = args[++i];
    else if (a == QLatin1String("--continue") && has_value)
      o->continue_from = args[++i];
    else if (a == QLatin1String("--force"))
      o->force = true;
    else if (a == QLatin1String("--csv") && i + 1 < args.size())
      o->csv = args[++i];
    else if (a.startsWith(QLatin1String("--")) || !o->volume.isEmpty())
      return *error = QString("unexpected '%1'").arg(a), false;
    else
      o->volume = a;
  }
  if (o->volume.isEmpty()) return *error = "which volume?", false;
  if (!o->deep && !(o->save_scan.isEmpty() && o->continue_from.isEmpty()))
    return *error = "only a --deep scan has a scan file", false;
  return true;
}

QString time_text(int64_t seconds) {
  return seconds ? QDateTime::fromSecsSinceEpoch(seconds).toString("yyyy-MM-dd HH:mm:ss") : QString();
}

void print_rows(const QList<scan_row_s>& rows, bool json) {
  QList<QStringList> table = {{"ID", "SIZE", "MODIFIED", "CREATED", "FLAGS", "CONDITION", "PATH"}};
  // Engines that tell how they found a file's clusters get a column for it.
  const bool layout =
      std::any_of(rows.begin(), rows.end(), [](const scan_row_s& r) { return !r.layout.isEmpty(); });
  if (layout) table[0].insert(6, "LAYOUT");
  for (const scan_row_s& row : rows) {
    if (json) {
      cli_print_json(scan_row_json(row));
      continue;
    }
    const QString marks = QString(row.directory ? "d" : "-") + (row.deleted ? "x" : "-");
    const QString condition =
        row.condition == scan_condition_e::unknown ? QString() : condition_name(row.condition);
    table << QStringList{QString::number(row.id),
                         row.directory ? QString() : QString::number(row.size),
                         time_text(row.modified),
                         time_text(row.created),
                         marks,
                         condition,
                         shown_path(row)};
    if (layout) table.last().insert(6, row.layout);
  }
  if (!json) cli_print_table(table);
}

}  // namespace

int cmd_scan(const cli_args_s& args) {
  scan_options_s o;
  QString error;
  if (!parse(args.args, &o, &error)) {
    cli_error(QString("scan: %1 (%2)").arg(error, usage));
    return cli_usage;
  }
  cli_scan_s scan;
  if (const int code = cli_find_volume(o.volume, o.deep, &scan); code != cli_ok) return code;
  scan.engine->set_lost_record_search(o.lost_records);
  // Every file the command writes: the list, the scan file it keeps, the one it continues.
  // Every file the command writes: the list, the scan file it keeps, the one it continues.
  if (!cli_outputs_allowed("scan", scan.volume, {o.csv, o.save_scan, o.continue_from}, o.force))
    return cli_failed;
  if (o.deep)
    if (const int code = cli_prepare_deep("scan", &scan, o.save_scan, o.continue_from); code != cli_ok)
      return code;
  // Plain JSON rows go out as the engine finds them, where it reports them so; a filter or a
  // list file needs them all. A scan that broke off still lists its finds.
  const bool stream = args.json && o.filter.empty() && o.csv.isEmpty();
  const int scanned = cli_run_scan(o.volume, args, &scan, stream);
  if (scan.rows_printed) {
    cli_report_unreadable(o.volume, scan.engine->unreadable_ranges(), args.json);
    return scanned;
  }

  const QList<scan_row_s> rows = scan_rows(*scan.engine);
  // A filter lists the files that pass it, from every folder; without one, everything is listed.
  const QList<scan_row_s> files = cli_filtered_files(rows, o.filter);
  print_rows(o.filter.empty() ? rows : files, args.json);
  if (!o.csv.isEmpty() && !write_scan_csv(files, o.csv, &error)) {
    cli_error("scan: list not written: " + error);
    return cli_failed;
  }
  cli_report_unreadable(o.volume, scan.engine->unreadable_ranges(), args.json);
  return scanned;
}
