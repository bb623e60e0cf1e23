#pragma once
#include <cstddef>
#include <string>

namespace platform {

// A small file written whole or not at all: the bytes go to a new temporary file beside `path`,
// every write is checked, the file is flushed to the disk and only then renamed over `path`. Until
// commit() succeeds, the file that was at `path` stays as it was; a failure or a destruction
// without commit() removes the temporary file. Errors are errno values (ENOSPC, EDQUOT, EFBIG,
// EACCES...), never a generic failure. A link at `path` is replaced, never written through.
class whole_file {
 public:
  explicit whole_file(std::string path);
  ~whole_file();
  whole_file(const whole_file&) = delete;
  whole_file& operator=(const whole_file&) = delete;

  // Makes the temporary file: 0, or the errno.
  int open();
  // Appends bytes; the first error sticks and is returned by every later call and by commit().
  int write(const void* data, size_t size);
  // Flushes, renames over the path and flushes its folder: 0, or the errno (the old file kept).
  int commit();

 private:
  void discard();

  std::string path_, temporary_;
  int fd_ = -1;
  int error_ = 0;
};

// Writes `size` bytes as the whole of `path` (see whole_file): 0, or the errno.
int write_whole_file(const std::string& path, const void* data, size_t size);

// The system's text for an errno value ("No space left on device").
std::string error_text(int error);

}  // namespace platform
