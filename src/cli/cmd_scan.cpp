#include <optional>

#include "cli/cli_commands.h"
#include "cli/cli_engine_run.h"
#include "cli/cli_filter_args.h"
#include "cli/cli_output.h"
#include "cli/cli_rows.h"
#include "cli/cli_table.h"
#include "cli/cli_time_text.h"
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

// A row of the text listing; the layout column (how the engine found a file's clusters) is
// left out later when no row has one.
QStringList row_cells(const scan_row_s& row) {
  const QString marks = QString(row.directory ? "d" : "-") + (row.deleted ? "x" : "-");
  const QString condition =
      row.condition == scan_condition_e::unknown ? QString() : condition_name(row.condition);
  return {QString::number(row.id),
          row.directory ? QString() : QString::number(row.size),
          cli_time_text(row.modified),
          cli_time_text(row.created),
          marks,
          condition,
          row.layout,
          shown_path(row)};
}

// Prints each row `rows` hands over: JSON as it comes; the table measures them all first, then
// prints them, so no list of rows or cells is kept either way.
void print_rows(const cli_row_source& rows, bool json) {
  if (json) {
    rows(cli_print_scan_row);
    return;
  }
  constexpr int layout_column = 6;
  const QStringList heading = {"ID", "SIZE", "MODIFIED", "CREATED", "FLAGS", "CONDITION", "LAYOUT", "PATH"};
  cli_table_c table;
  table.measure(heading);
  bool layout = false;
  rows([&](const scan_row_s& row) {
    layout = layout || !row.layout.isEmpty();
    table.measure(row_cells(row));
  });
  if (!layout) table.hide(layout_column);
  table.print(heading);
  rows([&](const scan_row_s& row) { table.print(row_cells(row)); });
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

  // Engines that can hand their rows over one at a time are listed without a copy of them; the
  // others' rows are collected and ordered once. A filter lists the files that pass it, from every
  // folder; without one, everything is listed. Only a list file keeps the files it names.
  std::optional<QList<scan_row_s>> collected;
  const scan_filter_c filter(o.filter);
  const bool filtered = !o.filter.empty();
  const cli_row_source rows = [&](const std::function<void(const scan_row_s&)>& each) {
    const auto pass = [&](const scan_row_s& row) {
      if (!filtered || filter.matches(row)) each(row);
    };
    if (!collected && scan.engine->for_each_row(pass)) return;
    if (!collected) collected = scan_rows(*scan.engine);
    for (const scan_row_s& row : *collected) pass(row);
  };
  print_rows(rows, args.json);
  if (!o.csv.isEmpty()) {
    QList<scan_row_s> files;
    rows([&files](const scan_row_s& row) {
      if (!row.directory) files << row;
    });
    if (!write_scan_csv(files, o.csv, &error)) {
      cli_error("scan: list not written: " + error);
      return cli_failed;
    }
  }
  cli_report_unreadable(o.volume, scan.engine->unreadable_ranges(), args.json);
  return scanned;
}
