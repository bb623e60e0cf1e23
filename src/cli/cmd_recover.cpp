#include "cli/cli_commands.h"
#include "cli/cli_output.h"

int cmd_recover(const cli_args_s&) {
  cli_error("recover: not available yet");
  return cli_failed;
}
