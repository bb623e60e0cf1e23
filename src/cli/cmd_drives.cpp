#include "cli/cli_commands.h"
#include "cli/cli_output.h"

int cmd_drives(const cli_args_s&) {
  cli_error("drives: not available yet");
  return cli_failed;
}
