#pragma once
// Where each cluster of a QCOW (version 1, 2 or 3) image's disk lies, read from its header and its
// L1 and L2 tables with every offset and length checked against the file's size. The library that
// decompresses and reads clusters trusts these tables and reads past the end of a cut file; it is
// asked only for clusters that lie wholly inside the file.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace platform {

class qcow_tables {
 public:
  // Reads exactly `length` bytes at `offset` of the file; false when it cannot.
  using reader = std::function<bool(uint64_t offset, void* buffer, size_t length)>;

  enum class place {
    data,        // stored as it is, wholly inside the file
    compressed,  // stored compressed, inside the file (its last sector may be cut at the file's end)
    zero,        // reads as zeros (a zero cluster of version 3)
    absent,      // not in this file: read from the backing file, or zeros without one
    missing,     // its data or its L2 table lies past the end of the file, or its entry is damaged
  };

  // A cluster's place, and for stored ones the bytes of the file that hold it (of a compressed
  // one, those up to the end of the file).
  struct cluster_s {
    place where = place::absent;
    uint64_t offset = 0, length = 0;
  };

  // Reads the header and the L1 table of a file of `file_size` bytes. False with *reason saying what
  // is wrong: not a QCOW image, a version or feature that cannot be read, encryption, a header or
  // L1 table that does not fit the file.
  bool open(reader read, uint64_t file_size, std::string* reason);

  uint32_t version() const { return version_; }
  uint64_t disk_size() const { return disk_size_; }
  uint64_t cluster_size() const { return uint64_t{1} << cluster_bits_; }
  // The backing file as the header names it, and its format when the header records one ("raw",
  // "qcow2"); empty when there is none.
  const std::string& backing_name() const { return backing_name_; }
  const std::string& backing_format() const { return backing_format_; }
  // Whether compressed clusters are raw deflate streams (else zstd frames, version 3 only).
  bool deflate_compressed() const { return deflate_; }

  // Where cluster `index` of the disk lies (absent past the disk's end). Reads the L2 table it
  // needs and keeps a few of them.
  cluster_s locate(uint64_t index);

 private:
  bool open_v1(const uint8_t* header, std::string* reason);
  bool open_v2(const uint8_t* header, std::string* reason);
  bool read_backing_name(uint64_t offset, uint32_t length, std::string* reason);
  bool read_extensions(uint64_t from, uint64_t to);
  bool read_l1(uint64_t offset, uint64_t entries, std::string* reason);
  // Whether [offset, offset + length) lies inside the file.
  bool inside(uint64_t offset, uint64_t length) const;
  const std::vector<uint64_t>* l2_table(uint64_t offset);
  cluster_s entry_place(uint64_t entry) const;

  reader read_;
  uint64_t file_size_ = 0;
  uint32_t version_ = 0;
  uint64_t disk_size_ = 0;
  uint32_t cluster_bits_ = 16;
  uint32_t l2_bits_ = 13;  // log2 of the entries of one L2 table
  std::vector<uint64_t> l1_;
  std::string backing_name_, backing_format_;
  bool deflate_ = true;
  std::map<uint64_t, std::vector<uint64_t>> l2_cache_;  // L2 tables read, by their offset
  uint64_t cached_bytes_ = 0;
};

}  // namespace platform
