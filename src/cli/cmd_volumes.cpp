#include "cli/cli_commands.h"
#include "cli/cli_output.h"

int cmd_volumes(const cli_args_s&) {
  cli_error("volumes: not available yet");
  return cli_failed;
}
