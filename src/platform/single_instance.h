#pragma once

namespace platform {

// Takes the per-user lock named `name` for the life of the process. Returns false when another
// process holds it; true when taken, and also when no lock file can be made (the program then
// runs without single-instance protection).
bool acquire_single_instance(const char* name);

// Replaces this process with a new run of the same program with `argv` (a language change that
// shows after a restart). The lock is released on the way, since its file closes on exec.
// Returns only when the program cannot be started again.
void restart_program(char* argv[]);

}  // namespace platform
