#include "cli/cli_commands.h"
#include "cli/cli_output.h"

int cmd_repair_mbr(const cli_args_s&) {
  cli_error("repair_mbr: not available yet");
  return cli_failed;
}
