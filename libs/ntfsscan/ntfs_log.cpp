/*
 * Writes error lines to a log file in the state folder and, while the atomic echo flag is on, to
 * standard error; threads may toggle echoing at any time.
 */
#include "ntfs_log.h"

#include <atomic>
#include <cstdio>
#include <ctime>

#include "platform/paths.h"

namespace {

std::atomic<bool> echo{true};

}  // namespace

void ntfs_log_echo(bool on) { echo.store(on); }

std::string ntfs_log_path() { return platform::state_dir() + "/Ostrel.log"; }

void ntfs_log_to_file(const std::string& message) {
  std::time_t now = std::time(nullptr);
  char when[64] = "";
  // ctime_r is the reentrant form; its text ends in a newline, which is cut here.
  ctime_r(&now, when);
  for (char* c = when; *c; ++c) {
    if (*c == '\n') {
      *c = '\0';
      break;
    }
  }
  // Made on each call so the first log line can be written into a folder that does not exist yet.
  platform::make_dirs(platform::state_dir());
  if (std::FILE* log = std::fopen(ntfs_log_path().c_str(), "a")) {
    std::fprintf(log, "%s  %s\n", when, message.c_str());
    std::fclose(log);
  }
}

void ntfs_log_line(const char* source_file, int line, const std::string& message) {
  std::string text(1, '[');  // appended, not "[" + ...: GCC 12 warns of an overlap there
  text.append(source_file).append(1, ':').append(std::to_string(line)).append("] ").append(message);
  ntfs_log_to_file(text);
  if (!echo.load()) return;
  std::fprintf(stderr, "ERROR: [%s:%d] %s\n", source_file, line, message.c_str());
  std::fflush(stderr);
}
