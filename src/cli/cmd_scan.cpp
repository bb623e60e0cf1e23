#include "cli/cli_commands.h"
#include "cli/cli_output.h"

int cmd_scan(const cli_args_s&) {
  cli_error("scan: not available yet");
  return cli_failed;
}
