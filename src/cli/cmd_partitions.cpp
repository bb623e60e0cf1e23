#include "cli/cli_commands.h"
#include "cli/cli_output.h"
#include "cli/cli_partition_search.h"
#include "cli/cli_unreadable.h"
#include "devices/device_argument.h"
#include "partition/partition_repair.h"

int cmd_partitions(const cli_args_s& args) {
  if (args.args.size() != 1 || args.args[0].startsWith("--")) {
    cli_error("usage: partitions DRIVE");
    return cli_usage;
  }
  drive_item_s drive;
  QString error;
  if (!drive_from_argument(args.args[0], &drive, &error)) {
    cli_error(error);
    return cli_failed;
  }
  partition_repair_c search;
  search.set_drive(&drive);
  const int searched = cli_run_partition_search(search, args.json);
  cli_report_unreadable(args.args[0], search.unreadable_ranges(), args.json);
  return searched;
}
