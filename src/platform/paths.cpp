#include "platform/paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace platform {

namespace {

std::string home_dir() {
  const char* home = std::getenv("HOME");
  return home && *home ? home : "/tmp";
}

std::string xdg_dir(const char* variable, const char* fallback_below_home) {
  const char* value = std::getenv(variable);
  std::string base = (value && *value == '/') ? std::string(value) : home_dir() + fallback_below_home;
  return base + "/Tovadrin";
}

}  // namespace

std::string executable_dir() {
  char buffer[4096];
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return ".";
  std::string path(buffer, static_cast<size_t>(n));
  auto slash = path.rfind('/');
  return slash == std::string::npos || slash == 0 ? std::string("/") : path.substr(0, slash);
}

bool file_exists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string find_data_file(const std::string& name) {
  if (name.empty() || name[0] == '/') return name;
  const std::string exe_dir = executable_dir();
  for (const std::string& candidate :
       {name, exe_dir + "/" + name, exe_dir + "/" TOVADRIN_DATA_FROM_BIN "/" + name,
        std::string(TOVADRIN_DATA_DIR) + "/" + name}) {
    if (file_exists(candidate)) return candidate;
  }
  return name;
}

std::string find_helper_program(const std::string& name) {
  const std::string beside = executable_dir() + "/" + name;
  if (file_exists(beside)) return beside;
  const std::string installed = executable_dir() + "/" TOVADRIN_HELPER_FROM_BIN "/" + name;
  return file_exists(installed) ? installed : beside;
}

std::string config_dir() { return xdg_dir("XDG_CONFIG_HOME", "/.config"); }

std::string state_dir() { return xdg_dir("XDG_STATE_HOME", "/.local/state"); }

bool make_dirs(const std::string& path) {
  if (path.empty()) return false;
  for (size_t pos = 1; pos <= path.size(); ++pos) {
    if (pos != path.size() && path[pos] != '/') continue;
    std::string part = path.substr(0, pos);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace platform
