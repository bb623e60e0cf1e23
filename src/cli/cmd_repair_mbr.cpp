#include <cstdio>

#include "cli/cli_commands.h"
#include "cli/cli_output.h"
#include "cli/cli_partition_search.h"
#include "cli/cli_repair_args.h"
#include "partition/partition_repair.h"
#include "text/language.h"

namespace {

// The user's message for a rewrite outcome, with the system's reason when there is one.
QString outcome_text(const rewrite_result_s& outcome) {
  const QByteArray key = rewrite_status_key(outcome.status);
  QString text = language_text(key);
  if (text.isEmpty()) text = QString::fromLatin1(key);
  if (text.contains("%1")) text = text.arg(outcome.backup_path);
  if (!outcome.detail.isEmpty()) text += " (" + QString(outcome.detail).replace('\n', "; ") + ")";
  if (outcome.status == rewrite_status_e::valid_table) text += "; add --replace-valid to replace it";
  if (outcome.status == rewrite_status_e::gpt) text += "; repair it with repair-gpt";
  return text;
}

}  // namespace

int cmd_repair_mbr(const cli_args_s& args) {
  cli_repair_args_s a;
  if (const int code = cli_repair_args("repair-mbr", args, "sector 0", true, &a); code != cli_ok) return code;
  const QString& drive_name = a.drive_name;
  partition_repair_c search;
  search.set_drive(&a.drive);
  if (cli_run_partition_search(search, args.json) != cli_ok)
    return cli_failed;  // never write from half a search
  const rewrite_result_s outcome = search.rewrite_partition_table(a.backup, a.replace_valid);
  const QString text = "repair-mbr: " + drive_name + ": " + outcome_text(outcome);
  if (outcome.status == rewrite_status_e::unchanged) {  // nothing to do is not a failure
    std::fprintf(stderr, "%s\n", text.toUtf8().constData());
    return cli_ok;
  }
  if (!outcome.written()) {
    cli_error(text);
    return cli_failed;
  }
  if (outcome.status == rewrite_status_e::written) {
    std::fprintf(stderr, "%s\n", text.toUtf8().constData());
  } else {
    cli_error(text);
  }
  return cli_ok;
}
