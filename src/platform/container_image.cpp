#include "platform/container_image.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/container_formats.h"

namespace platform {

namespace {

bool starts_with(const char* bytes, const char* magic, size_t length) {
  return std::memcmp(bytes, magic, length) == 0;
}

}  // namespace

const char* container_name(container_kind kind) {
  switch (kind) {
    case container_kind::ewf:
      return "E01";
    case container_kind::qcow:
      return "QCOW2";
    case container_kind::vmdk:
      return "VMDK";
    case container_kind::vhd:
      return "VHD";
    case container_kind::vhdx:
      return "VHDX";
    case container_kind::none:
      break;
  }
  return "";
}

container_kind detect_container(int fd) {
  char head[64] = {};
  // A short file can still be a small VMDK descriptor; bytes not read stay zero.
  if (pread(fd, head, sizeof head, 0) < 8) return container_kind::none;
  if (starts_with(head, "EVF\x09\x0d\x0a\xff\x00", 8) || starts_with(head, "EVF2\x0d\x0a\x81\x00", 8))
    return container_kind::ewf;
  if (starts_with(head, "QFI\xfb", 4)) return container_kind::qcow;
  if (starts_with(head, "vhdxfile", 8)) return container_kind::vhdx;
  if (starts_with(head, "KDMV", 4) || starts_with(head, "COWD", 4) ||
      starts_with(head, "# Disk DescriptorFile", 21))
    return container_kind::vmdk;
  // A dynamic or differencing VHD carries a copy of its footer first. A fixed one is the raw disk
  // with the footer after it: read as raw, it loses nothing (the footer is one more sector past
  // the end), and it still opens when its footer promises more than the file holds.
  if (starts_with(head, "conectix", 8)) return container_kind::vhd;
  return container_kind::none;
}

int64_t container_image::read(uint64_t offset, void* buffer, size_t length) {
  if (offset >= size_) return 0;
  if (length > size_ - offset) length = static_cast<size_t>(size_ - offset);
  std::lock_guard<std::mutex> guard(lock_);
  auto* out = static_cast<char*>(buffer);
  size_t done = 0;
  while (done < length) {
    const int64_t n = read_at(offset + done, out + done, length - done);
    if (n < 0) {
      errno = EIO;
      return -1;
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<int64_t>(done);
}

namespace {

std::unique_ptr<container_image> open_kind(const std::string& path, container_kind kind, std::string* error) {
  switch (kind) {
    case container_kind::ewf:
      return open_ewf(path, error);
    case container_kind::qcow:
      return open_qcow(path, error);
    case container_kind::vmdk:
      return open_vmdk(path, error);
    case container_kind::vhd:
    case container_kind::vhdx:
      return open_vhdi(path, kind, error);
    case container_kind::none:
      break;
  }
  if (error) *error = path + ": not a disk-image container";
  return nullptr;
}

// The libraries open a container from its headers and tables; a cut-off file often opens all the
// same and fails only where its data ends. Its first and last sectors must read, or it is
// refused here, with its reason, instead of showing an empty disk. Damage further in reads as
// unreadable sectors, as on a failing drive, so what remains can still be recovered. A reader that
// knows from the container's tables what is gone needs no probe: its lost parts, at the ends too,
// read as unreadable sectors.
bool ends_readable(container_image& image, const std::string& path, std::string* error) {
  constexpr size_t probe = 4096;
  char bytes[probe];
  const uint64_t size = image.size();
  const uint64_t last = size > probe ? size - probe : 0;
  for (uint64_t at : {uint64_t{0}, last}) {
    if (size == 0 || image.knows_missing_parts() ||
        image.read(at, bytes, static_cast<size_t>(std::min<uint64_t>(probe, size))) >= 0)
      continue;
    if (error)
      *error = path + ": the " + container_name(image.kind()) + " image is truncated or damaged (byte " +
               std::to_string(at) + " of its disk cannot be read)";
    return false;
  }
  if (size != 0) return true;
  if (error) *error = path + ": the " + container_name(image.kind()) + " image holds an empty disk";
  return false;
}

}  // namespace

std::unique_ptr<container_image> open_container(const std::string& path, container_kind kind,
                                                std::string* error) {
  std::unique_ptr<container_image> image = open_kind(path, kind, error);
  if (!image || !ends_readable(*image, path, error)) return nullptr;
  return image;
}

std::string locate_parent(const std::string& container_path, const std::string& named) {
  struct stat st {};
  if (!named.empty() && named[0] == '/' && stat(named.c_str(), &st) == 0) return named;
  const size_t slash = container_path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : container_path.substr(0, slash);
  // A relative path is taken from the container's folder, as the tools that make them do.
  if (!named.empty() && named[0] != '/' && named.find('\\') == std::string::npos &&
      stat((folder + "/" + named).c_str(), &st) == 0)
    return folder + "/" + named;
  const size_t cut = named.find_last_of("/\\");
  return folder + "/" + (cut == std::string::npos ? named : named.substr(cut + 1));
}

std::string file_type_text(unsigned mode) {
  switch (mode & S_IFMT) {
    case S_IFIFO:
      return "a FIFO";
    case S_IFSOCK:
      return "a socket";
    case S_IFCHR:
      return "a character device";
    case S_IFDIR:
      return "a folder";
    case S_IFLNK:
      return "a symbolic link";
    default:
      return "not a regular file";
  }
}

std::string library_reason(const std::string& printed) {
  std::string line = printed.substr(0, printed.find('\n'));
  // "libcfile_file_open: no such file: x" -> "no such file: x": the function name says nothing to users.
  const size_t colon = line.find(": ");
  if (colon != std::string::npos && line.compare(0, 3, "lib") == 0) line = line.substr(colon + 2);
  while (!line.empty() && (line.back() == '.' || line.back() == ' ' || line.back() == '\r')) line.pop_back();
  return line.empty() ? "damaged or not readable" : line;
}

}  // namespace platform
