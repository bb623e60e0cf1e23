#include <cstdio>

#include "cli/cli_commands.h"
#include "cli/cli_output.h"
#include "cli/cli_repair_args.h"
#include "partition/boot_sector_repair.h"
#include "text/language.h"

int cmd_repair_boot(const cli_args_s& args) {
  cli_repair_args_s a;
  if (const int code = cli_repair_args("repair-boot", args, "its boot sector", false, &a, true);
      code != cli_ok)
    return code;
  const rewrite_result_s outcome = repair_boot_sector(a.volume.device_name, a.drive, a.backup);
  const QByteArray key = boot_repair_status_key(outcome.status);
  QString text = language_text(key);
  if (text.isEmpty()) text = QString::fromLatin1(key);
  if (text.contains("%1")) text = text.arg(outcome.backup_path);
  if (!outcome.detail.isEmpty()) text += " (" + QString(outcome.detail).replace('\n', "; ") + ")";
  text = "repair-boot: " + a.drive_name + ": " + text;
  if (!outcome.written()) {
    cli_error(text);
    return cli_failed;
  }
  std::fprintf(stderr, "%s\n", text.toUtf8().constData());
  return cli_ok;
}
