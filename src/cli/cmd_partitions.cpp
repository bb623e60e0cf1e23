#include "cli/cli_commands.h"
#include "cli/cli_output.h"

int cmd_partitions(const cli_args_s&) {
  cli_error("partitions: not available yet");
  return cli_failed;
}
