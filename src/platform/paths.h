#pragma once
#include <string>

namespace platform {

// Folder holding the running executable (from /proc/self/exe), without a trailing '/'.
std::string executable_dir();

// Finds a read-only file the program ships (language.ini, Tovadrin.conf): the working directory
// first, then beside the executable, then the data folder of the prefix the executable sits in
// (wherever it was moved), then the data folder it was installed to. Returns the name itself when
// none exists, so the caller's open fails as it would have.
std::string find_data_file(const std::string& name);

// Finds a helper program (tovadrin-ntfs-helper): beside the executable (the build folder), else in
// the helper folder of the prefix the executable sits in. Returns the path beside the executable
// when neither exists, so starting it fails with that name.
std::string find_helper_program(const std::string& name);

// $XDG_CONFIG_HOME/Tovadrin (default ~/.config/Tovadrin); not created here.
std::string config_dir();

// $XDG_STATE_HOME/Tovadrin (default ~/.local/state/Tovadrin); not created here.
std::string state_dir();

// Creates a folder and its parents (mode 0700 for new ones); true when it exists afterwards.
bool make_dirs(const std::string& path);

bool file_exists(const std::string& path);

}  // namespace platform
