#include <QSet>

#include "cli/cli_commands.h"
#include "cli/cli_engine_run.h"
#include "cli/cli_filter_args.h"
#include "cli/cli_output.h"
#include "cli/cli_rows.h"
#include "engines/recovery_base_c.h"
#include "results/scan_filter.h"
#include "results/scan_rows.h"

namespace {

const QString usage =
    QString(
        "usage: recover VOLUME --out DIR [--deep] [--lost-records] (--all | --id ID ... | FILTER) [FILTER] "
        "[--save-scan FILE.sav] [--continue FILE.sav] [--force]; FILTER: %1")
        .arg(cli_filter_usage);

struct recover_options_s {
  QString volume, out, save_scan, continue_from;
  bool deep = false, all = false, force = false, lost_records = false;
  QSet<uint64_t> ids;
  scan_filter_s filter;  // narrows what --all or --id chose; alone, it chooses every file it passes
};

bool parse(const QStringList& args, recover_options_s* o, QString* error) {
  for (qsizetype i = 0; i < args.size(); ++i) {
    const QString& a = args[i];
    const filter_arg_e filter = take_filter_arg(args, &i, &o->filter, error);
    if (filter == filter_arg_e::bad) return false;
    if (filter == filter_arg_e::taken) continue;
    const bool has_value = i + 1 < args.size() && !args[i + 1].startsWith(QLatin1String("--"));
    if (a == QLatin1String("--out") && has_value)
      o->out = args[++i];
    else if (a == QLatin1String("--save-scan") && has_value)
      o->save_scan = args[++i];
    else if (a == QLatin1String("--continue") && has_value)
      o->continue_from = args[++i];
    else if (a == QLatin1String("--deep"))
      o->deep = true;
    else if (a == QLatin1String("--lost-records"))
      o->lost_records = true;
    else if (a == QLatin1String("--all"))
      o->all = true;
    else if (a == QLatin1String("--force"))
      o->force = true;
    else if (a == QLatin1String("--id") && has_value) {
      while (i + 1 < args.size() && !args[i + 1].startsWith(QLatin1String("--"))) {
        bool number = false;
        o->ids.insert(args[++i].toULongLong(&number));
        if (!number) return *error = QString("'%1' is not an item id").arg(args[i]), false;
      }
    } else if (a.startsWith(QLatin1String("--")) || !o->volume.isEmpty()) {
      return *error = QString("unexpected '%1'").arg(a), false;
    } else {
      o->volume = a;
    }
  }
  if (o->volume.isEmpty() || o->out.isEmpty()) return *error = "a volume and --out DIR are needed", false;
  if (!(o->save_scan.isEmpty() && o->continue_from.isEmpty()) && !o->deep)
    return *error = "only a --deep scan has a scan file", false;
  if (o->all && !o->ids.isEmpty()) return *error = "give either --all or --id ID ...", false;
  if (!o->all && o->ids.isEmpty() && o->filter.empty())
    return *error = "give --all, --id ID ... or a filter", false;
  return true;
}

// A deep scan's rows are written as they are listed, none kept: carved files have no folders.
int write_deep_rows(cli_scan_s& scan, const recover_options_s& o, bool json) {
  for (const uint64_t id : o.ids)
    if (id >= scan.engine->get_found_count())
      return cli_error(QString("recover: no item with id %1 in the scan").arg(id)), cli_failed;
  const scan_filter_c filter(o.filter);
  const bool every = o.all || o.ids.isEmpty();
  return cli_write_rows(
      *scan.engine,
      [&](const std::function<void(const scan_row_s&)>& each) {
        scan.engine->for_each_row([&](const scan_row_s& row) {
          if ((every || o.ids.contains(row.id)) && filter.matches(row)) each(row);
        });
      },
      o.out, json);
}

}  // namespace

int cmd_recover(const cli_args_s& args) {
  recover_options_s o;
  QString error;
  if (!parse(args.args, &o, &error)) {
    cli_error(QString("recover: %1 (%2)").arg(error, usage));
    return cli_usage;
  }
  cli_scan_s scan;
  if (const int code = cli_find_volume(o.volume, o.deep, &scan); code != cli_ok) return code;
  scan.engine->set_lost_record_search(o.lost_records);
  // Files chosen by id: the scan may leave out passes that cannot change them.
  if (!o.all) scan.engine->set_wanted_items(o.ids);
  // Every file the command writes: the files, the scan file it keeps, the one it continues.
  if (!cli_outputs_allowed("recover", scan.volume, {o.out, o.save_scan, o.continue_from}, o.force))
    return cli_failed;
  if (o.deep)
    if (const int code = cli_prepare_deep("recover", &scan, o.save_scan, o.continue_from); code != cli_ok)
      return code;
  // A scan that broke off (a read error) still has its finds written; the command fails either
  // way. One the user stopped writes nothing: stopping means "not now", not "write what you have".
  const int scanned = cli_run_scan(o.volume, args, &scan);
  if (const scan_end_e end = scan.session.outcome().end;
      end == scan_end_e::stopped || end == scan_end_e::cancelled) {
    cli_error(QString("recover: nothing was written, since the scan was stopped"));
    return scanned;
  }
  if (scan.deep) {
    const int written = write_deep_rows(scan, o, args.json);
    return scanned != cli_ok ? scanned : written;
  }
  const QList<scan_row_s> rows = scan_rows(*scan.engine);
  const QList<scan_row_s> chosen = rows_to_write(rows, o.ids, o.ids.isEmpty(), &error);
  if (!error.isEmpty()) {
    cli_error("recover: " + error);
    return cli_failed;
  }
  const int written =
      cli_write_rows(*scan.engine, cli_filtered_files(chosen, o.filter), o.out, args.json, rows);
  return scanned != cli_ok ? scanned : written;
}
