/*
 * Declares one entry function per command: each takes the parsed command line, with the global
 * options already removed, and returns an int exit code.
 */
#pragma once
#include "cli/cli_args.h"

// One function per command, each in its own cmd_<name>.cpp.
int cmd_drives(const cli_args_s& args);
int cmd_volumes(const cli_args_s& args);
int cmd_scan(const cli_args_s& args);
int cmd_recover(const cli_args_s& args);
int cmd_resume(const cli_args_s& args);
int cmd_partitions(const cli_args_s& args);
int cmd_repair_mbr(const cli_args_s& args);
int cmd_repair_gpt(const cli_args_s& args);
int cmd_repair_boot(const cli_args_s& args);
int cmd_image(const cli_args_s& args);
int cmd_verify(const cli_args_s& args);
