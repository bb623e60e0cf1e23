#include "cli/cli_commands.h"
#include "cli/cli_output.h"
#include "cli/cli_partition_search.h"
#include "partition/partition_repair.h"

int cmd_partitions(const cli_args_s& args) {
  if (args.args.size() != 1 || args.args[0].startsWith("--")) {
    cli_error("usage: partitions DRIVE");
    return cli_usage;
  }
  cli_drive_s drive;
  if (!cli_open_drive(args.args[0], drive)) return cli_failed;
  partition_repair_c search;
  search.set_drive(&drive.item);
  cli_run_partition_search(search, args.json);
  return cli_ok;
}
