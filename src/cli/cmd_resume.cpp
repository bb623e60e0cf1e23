#include "cli/cli_commands.h"
#include "cli/cli_output.h"

int cmd_resume(const cli_args_s&) {
  cli_error("resume: not available yet");
  return cli_failed;
}
