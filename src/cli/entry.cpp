// The program's entry; the command line itself (main.cpp) is a library the tests run too.
#include "cli/cli_main.h"

int main(int argc, char* argv[]) { return cli_main(argc, argv); }
