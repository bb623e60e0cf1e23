#include <cstdio>

#include "cli/cli_commands.h"
#include "cli/cli_output.h"
#include "cli/cli_partition_search.h"
#include "cli/cli_repair_args.h"
#include "partition/gpt_table_writer.h"
#include "partition/partition_repair.h"
#include "text/language.h"

namespace {

constexpr auto drop_flag = "--drop-entries";

QString outcome_text(const rewrite_result_s& outcome) {
  QString text = language_text(gpt_status_key(outcome.status));
  if (text.isEmpty()) text = QString::fromLatin1(gpt_status_key(outcome.status));
  if (text.contains("%1")) text = text.arg(outcome.backup_path);
  if (!outcome.detail.isEmpty()) text += " (" + QString(outcome.detail).replace('\n', "; ") + ")";
  if (outcome.status == rewrite_status_e::drops_entries)
    text += QString("; add %1 to write the table without them").arg(drop_flag);
  return text;
}

void print_stderr(const QString& text) { std::fprintf(stderr, "%s\n", text.toUtf8().constData()); }

}  // namespace

// Rebuilds a damaged copy of the GPT from the sound one; when neither is sound, rebuilds both
// headers around an intact entry array, or else writes a new GPT from a partition search and the
// entries of damaged arrays. What the disk holds, what the repair keeps and the table to be written
// go to stderr first. Entries of an old array are left out only with --drop-entries (--yes confirms
// the write, not the loss).
int cmd_repair_gpt(const cli_args_s& args) {
  cli_args_s repair_args = args;
  const bool drop_entries = repair_args.args.removeAll(drop_flag) > 0;
  cli_repair_args_s a;
  if (const int code = cli_repair_args("repair-gpt", repair_args, "the GUID partition table", false, &a);
      code != cli_ok)
    return code;
  const QString& drive_name = a.drive_name;
  const QString& backup = a.backup;
  drive_item_s& drive = a.drive;
  gpt_preview_s preview = preview_gpt_repair(drive, {}, drop_entries);
  if (!preview.error.isEmpty()) {
    cli_error("repair-gpt: " + preview.error);
    return cli_failed;
  }
  QList<partition_item_s> finds;
  // Without finds a table from finds is refused as empty; any other refusal stands without a search.
  if (preview.needs_finds() &&
      (!preview.plan.refusal || preview.plan.refusal->status == rewrite_status_e::nothing_found)) {
    partition_repair_c search;
    search.set_drive(&drive);
    if (cli_run_partition_search(search, args.json) != cli_ok) return cli_failed;  // never from half a search
    finds = search.found_partitions();
    preview = preview_gpt_repair(drive, finds, drop_entries);
    for (const planned_find_s& p : preview.plan.plan)
      if (p.skip != skip_reason_e::none)
        print_stderr(QString("repair-gpt: left out: %1 at %2-%3: %4")
                         .arg(p.find.file_system)
                         .arg(p.find.start_sector)
                         .arg(p.find.end_sector)
                         .arg(language_text(skip_reason_key(p.skip))));
  }
  const QString plan_text = describe_gpt_plan(preview);
  if (!plan_text.isEmpty()) print_stderr(plan_text);
  const rewrite_result_s outcome = write_gpt_repair(drive, finds, backup, drop_entries);
  const QString text = "repair-gpt: " + drive_name + ": " + outcome_text(outcome);
  if (outcome.status == rewrite_status_e::unchanged) {
    print_stderr(text);
    return cli_ok;
  }
  if (!outcome.written()) {
    cli_error(text);
    return cli_failed;
  }
  if (outcome.status == rewrite_status_e::written)
    print_stderr(text);
  else
    cli_error(text);
  return cli_ok;
}
