#include <cstdio>

#include "cli/cli_commands.h"
#include "cli/cli_output.h"
#include "cli/cli_partition_search.h"
#include "devices/device_argument.h"
#include "partition/partition_repair.h"
#include "results/output_check.h"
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
  QString drive_name, backup;
  bool confirmed = false, replace_valid = false;
  for (qsizetype i = 0; i < args.args.size(); ++i) {
    const QString& a = args.args[i];
    if (a == "--yes") {
      confirmed = true;
    } else if (a == "--replace-valid") {
      replace_valid = true;
    } else if (a == "--backup" && i + 1 < args.args.size()) {
      backup = args.args[++i];
    } else if (!a.startsWith("--") && drive_name.isEmpty()) {
      drive_name = a;
    } else {
      drive_name.clear();
      break;
    }
  }
  if (drive_name.isEmpty()) {
    cli_error("usage: repair-mbr DRIVE --yes [--backup FILE] [--replace-valid]");
    return cli_usage;
  }
  if (!confirmed) {
    cli_error("repair-mbr: " + drive_name + ": rewrites sector 0; add --yes to confirm");
    return cli_usage;
  }
  drive_item_s drive;
  QString error;
  if (!drive_from_argument(drive_name, &drive, &error)) {
    cli_error(error);
    return cli_failed;
  }
  // The backup of sector 0 may not be the drive itself, nor a file on it.
  if (!backup.isEmpty())
    if (const failure_s refused = output_refusal(backup, output_source_of_drive(drive_name));
        refused.failed()) {
      cli_error("repair-mbr: " + refused.reason);
      return cli_failed;
    }
  // The messages, and the changes a refusal lists, in the language table's words.
  if (language_table.empty()) load_language(QStringLiteral("English"), false);
  partition_repair_c search;
  search.set_drive(&drive);
  if (cli_run_partition_search(search, args.json) != cli_ok)
    return cli_failed;  // never write from half a search
  const rewrite_result_s outcome = search.rewrite_partition_table(backup, replace_valid);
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
