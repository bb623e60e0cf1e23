// A scratch folder of one harness process, for the APIs that take a path: made on first use and
// removed with what is left in it when the process exits.
#pragma once
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fuzz {

inline const char* scratch_dir() {
  // A plain array: it must outlive the static destructors, since the clean-up runs among them.
  static char path[] = "/tmp/tovadrin-fuzz-XXXXXX";
  static const bool made = [] {
    if (!mkdtemp(path)) {
      std::perror("mkdtemp");
      std::abort();
    }
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    });
    return true;
  }();
  (void)made;
  return path;
}

// Writes `size` bytes at byte `offset` of the scratch file `name` (created empty first; the bytes
// before `offset` read as zeros) and returns its path.
inline std::string write_scratch(const char* name, const uint8_t* data, size_t size, uint64_t offset = 0) {
  const std::string path = std::string(scratch_dir()) + "/" + name;
  FILE* f = std::fopen(path.c_str(), "wb");
  bool ok = f && (size == 0 || (std::fseek(f, static_cast<long>(offset), SEEK_SET) == 0 &&
                                std::fwrite(data, 1, size, f) == size));
  if (f) ok = std::fclose(f) == 0 && ok;
  if (ok && size == 0 && offset) ok = truncate(path.c_str(), static_cast<off_t>(offset)) == 0;
  if (!ok) {
    std::perror(path.c_str());
    std::abort();
  }
  return path;
}

}  // namespace fuzz
