#include "platform/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace platform {

bool acquire_single_instance(const char* name) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::string path = (runtime && *runtime == '/')
                         ? std::string(runtime) + "/" + name + ".lock"
                         : "/tmp/" + std::string(name) + "-" + std::to_string(getuid()) + ".lock";
  // O_NOFOLLOW: in a shared /tmp another user could plant a symlink under our name.
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return true;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    bool held = errno == EWOULDBLOCK;
    close(fd);
    return !held;
  }
  return true;  // fd stays open: the lock lasts until the process exits
}

void restart_program(char* argv[]) { execv("/proc/self/exe", argv); }

}  // namespace platform
