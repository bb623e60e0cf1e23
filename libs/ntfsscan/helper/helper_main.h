#pragma once

// The whole helper: opens the volume `argv` names and serves the library until it hangs up; the
// process's exit code.
int ntfs_helper_main(int argc, char* argv[]);
