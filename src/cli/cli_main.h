#pragma once

// The whole command line: parses `argv` and runs the command; the program's exit code.
int cli_main(int argc, char* argv[]);
