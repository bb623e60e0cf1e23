#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace platform {

// The disk-image containers opened as the disk they hold. Raw images are no container.
enum class container_kind { none, ewf, qcow, vmdk, vhd, vhdx };

// The name users know a container kind by ("E01", "QCOW2", ...); empty for none.
const char* container_name(container_kind kind);

// The kind of container the open file `fd` holds, from its signature (never from its name).
container_kind detect_container(int fd);

// A container opened read-only as the plain bytes of the disk inside it. Safe to read from several
// threads: the libraries behind it keep one file position and cache per handle, so reads take turns.
class container_image {
 public:
  virtual ~container_image() = default;
  container_kind kind() const { return kind_; }
  uint64_t size() const { return size_; }
  // Reads up to `length` bytes at `offset` of the disk; fewer only at its end. -1 with errno EIO
  // when the container cannot give them (a damaged or truncated part).
  int64_t read(uint64_t offset, void* buffer, size_t length);

  // What an E01 stores to check it by: the MD5 and SHA-1 of the whole disk as lowercase hex (empty
  // when none is stored), and the chunks whose own checksum failed in the reads so far.
  virtual std::string stored_md5() const { return {}; }
  virtual std::string stored_sha1() const { return {}; }
  virtual uint32_t checksum_errors() const { return 0; }
  // Whether the reader knows from the container's own tables which parts of the disk are gone
  // (and fails exactly their reads), rather than trusting a library that may read a cut-off file
  // as zeros or a shorter disk.
  virtual bool knows_missing_parts() const { return false; }

 protected:
  explicit container_image(container_kind kind) : kind_(kind) {}
  virtual int64_t read_at(uint64_t offset, void* buffer, size_t length) = 0;
  uint64_t size_ = 0;

 private:
  container_kind kind_;
  std::mutex lock_;
};

// Opens the container at `path` (its first segment for a split E01 set; a differential image finds
// its parent beside it). Null with *error naming the file and the reason: a missing segment, parent
// or backing file, a truncated or damaged container, an encrypted one.
std::unique_ptr<container_image> open_container(const std::string& path, container_kind kind,
                                                std::string* error);

}  // namespace platform
