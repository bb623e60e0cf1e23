#pragma once
// The openers of each container family, one file each over its library; open_container picks one.
#include <memory>
#include <string>
#include <vector>

#include "platform/container_image.h"

namespace platform {

std::unique_ptr<container_image> open_ewf(const std::string& path, std::string* error);
std::unique_ptr<container_image> open_qcow(const std::string& path, std::string* error);
std::unique_ptr<container_image> open_vmdk(const std::string& path, std::string* error);
std::unique_ptr<container_image> open_vhdi(const std::string& path, container_kind kind, std::string* error);

// Where a parent, backing file or extent named inside a container lies: as named when absolute and
// present, or relative to the container's folder when present there; else beside the container
// (Windows paths and other names reduced to their last part).
std::string locate_parent(const std::string& container_path, const std::string& named);

// What kind of file a stat mode names when it is neither a regular file nor a block device ("a
// FIFO", "a folder"), for the messages that refuse it as a disk image.
std::string file_type_text(unsigned mode);

// The innermost cause of a library error ("no such file", "invalid signature"), from the text the
// library prints: one message per line, the last naming where it went wrong first.
std::string library_reason(const std::string& printed);

// Takes and frees the error a libyal call left: its innermost cause, as library_reason gives it.
template <typename Error, int (*Print)(Error*, char*, size_t), void (*Free)(Error**)>
std::string take_library_error(Error** error) {
  if (!*error) return library_reason("");
  std::vector<char> text(4096);
  const int n = Print(*error, text.data(), text.size());
  Free(error);
  return library_reason(n > 0 ? std::string(text.data()) : std::string());
}

}  // namespace platform
