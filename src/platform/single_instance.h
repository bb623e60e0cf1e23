#pragma once

namespace platform {

// Takes the per-user lock named `name` for the life of the process. Returns false when another
// process holds it; true when taken, and also when no lock file can be made (the program then
// runs without single-instance protection).
bool acquire_single_instance(const char* name);

}  // namespace platform
