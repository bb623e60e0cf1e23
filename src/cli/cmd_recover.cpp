#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <algorithm>

#include "cli/cli_commands.h"
#include "cli/cli_engine_run.h"
#include "cli/cli_output.h"
#include "cli/cli_scan_rows.h"
#include "engines/recovery_base_c.h"
#include "platform/same_volume.h"
#include "results/recovered_name.h"

namespace {

const char usage[] = "usage: recover VOLUME --out DIR [--deep] (--all | --id ID ...) [--force]";

struct recover_options_s {
  QString volume, out, save_scan;
  bool deep = false, all = false, force = false;
  QSet<uint64_t> ids;
};

bool parse(const QStringList& args, recover_options_s* o, QString* error) {
  for (qsizetype i = 0; i < args.size(); ++i) {
    const QString& a = args[i];
    const bool has_value = i + 1 < args.size() && !args[i + 1].startsWith(QLatin1String("--"));
    if (a == QLatin1String("--out") && has_value) o->out = args[++i];
    else if (a == QLatin1String("--save-scan") && has_value) o->save_scan = args[++i];
    else if (a == QLatin1String("--deep")) o->deep = true;
    else if (a == QLatin1String("--all")) o->all = true;
    else if (a == QLatin1String("--force")) o->force = true;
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
  if (o->all == !o->ids.isEmpty()) return *error = "give either --all or --id ID ...", false;
  return true;
}

// Files to write: every file row for --all; else the rows named, a directory meaning every file
// below it.
QList<scan_row_s> select(const QList<scan_row_s>& rows, const recover_options_s& o, QString* error) {
  QSet<uint64_t> missing = o.ids;
  QStringList folders;
  for (const scan_row_s& row : rows)
    if (missing.remove(row.id) && row.directory) folders << row.path + u'/';
  if (!missing.isEmpty()) {
    *error = QString("no item with id %1 in the scan").arg(*missing.begin());
    return {};
  }
  QList<scan_row_s> chosen;
  for (const scan_row_s& row : rows) {
    if (row.directory) continue;
    const bool below = std::any_of(folders.begin(), folders.end(),
                                   [&](const QString& f) { return f.size() > 1 && row.path.startsWith(f); });
    if (o.all || o.ids.contains(row.id) || below) chosen << row;
  }
  return chosen;
}

// Where a row goes under the output folder: its folders, made safe, then a name never used before.
QString target_for(const scan_row_s& row, const QString& out, QString* error) {
  QString folder = out;
  for (const QString& f : row.folders) folder += u'/' + safe_file_name(f);
  if (!QDir().mkpath(folder)) return *error = QString("%1: cannot create the folder").arg(folder), QString();
  return claim_unused_target(folder, safe_file_name(row.name), error);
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
  const volume_item_s& v = scan.volume;
  if (!o.force && platform::lies_on_volume(QFileInfo(o.out).absoluteFilePath().toStdString(),
                                           v.device_name.toStdString(), v.display_path.toStdString())) {
    cli_error(QString("recover: %1 lies on the volume being recovered (%2); writing there can overwrite the "
                      "deleted files. Choose a folder on another disk, or add --force")
                  .arg(o.out, o.volume));
    return cli_failed;
  }
  if (const int code = cli_run_scan(o.volume, &scan); code != cli_ok) return code;
  const QList<scan_row_s> chosen = select(scan_rows(*scan.engine), o, &error);
  if (!error.isEmpty()) {
    cli_error("recover: " + error);
    return cli_failed;
  }
  int failed = 0;
  for (const scan_row_s& row : chosen) {
    const QString target = target_for(row, o.out, &error);
    const bool written = !target.isEmpty() && scan.engine->recover_file(row.id, target) == 0;
    if (!written) {
      ++failed;
      cli_error(QString("recover: %1 (id %2) not written%3")
                    .arg(row.path.isEmpty() ? row.name : row.path)
                    .arg(row.id)
                    .arg(target.isEmpty() ? ": " + error : QString()));
    }
    if (args.json)
      cli_print_json({{"id", static_cast<qint64>(row.id)}, {"path", row.path}, {"target", target},
                      {"written", written}});
    else if (written)
      cli_print_line(target);
  }
  if (chosen.isEmpty()) cli_error("recover: nothing to write");
  return failed == 0 ? cli_ok : cli_failed;
}
