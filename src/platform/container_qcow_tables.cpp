#include "platform/container_qcow_tables.h"

#include <algorithm>
#include <cstring>

#include "platform/le_bytes.h"

namespace platform {

namespace {

// The library reads this much of the header whatever the version.
constexpr size_t header_read = 512;
// The largest L1 table taken (as the format's makers cap it): 4 Mi entries.
constexpr uint64_t largest_l1 = uint64_t{1} << 22;
constexpr uint32_t longest_backing_name = 1023;
constexpr uint64_t l2_cache_bytes = 16u << 20;
constexpr uint32_t backing_format_extension = 0xE2792ACA;

// Version 2 and 3 table entries.
constexpr uint64_t offset_mask = 0x00fffffffffffe00ULL;  // bits 9 to 55
constexpr uint64_t compressed_flag = 1ULL << 62;
constexpr uint64_t zero_flag = 1ULL;
constexpr uint64_t l1_reserved = 0x7f000000000001ffULL;  // bits 0 to 8 and 56 to 62
constexpr uint64_t l2_reserved = 0x3f000000000001feULL;  // bits 1 to 8 and 56 to 61
// Version 1 entries: bit 63 marks a compressed cluster.
constexpr uint64_t v1_compressed_flag = 1ULL << 63;

// Incompatible feature bits of version 3.
constexpr uint64_t feature_dirty = 1, feature_corrupt = 2, feature_data_file = 4, feature_compression = 8,
                   feature_extended_l2 = 16;

bool fail(std::string* reason, const std::string& text) {
  if (reason) *reason = text;
  return false;
}

std::string range_text(uint64_t offset, uint64_t length) {
  return "bytes " + std::to_string(offset) + " to " + std::to_string(offset + length);
}

}  // namespace

bool qcow_tables::inside(uint64_t offset, uint64_t length) const {
  return offset <= file_size_ && length <= file_size_ - offset;
}

bool qcow_tables::open(reader read, uint64_t file_size, std::string* reason) {
  read_ = std::move(read);
  file_size_ = file_size;
  l1_.clear();
  l2_cache_.clear();
  cached_bytes_ = 0;
  backing_name_.clear();
  backing_format_.clear();
  deflate_ = true;
  if (file_size_ < header_read)
    return fail(reason, "the file is too short for a QCOW header (" + std::to_string(file_size_) + " bytes)");
  uint8_t header[header_read];
  if (!read_(0, header, sizeof header)) return fail(reason, "its header cannot be read");
  if (std::memcmp(header, "QFI\xfb", 4) != 0) return fail(reason, "it has no QCOW signature");
  version_ = be32(header + 4);
  if (version_ == 1) return open_v1(header, reason);
  if (version_ == 2 || version_ == 3) return open_v2(header, reason);
  return fail(reason, "version " + std::to_string(version_) + " of the QCOW format cannot be read");
}

bool qcow_tables::open_v1(const uint8_t* header, std::string* reason) {
  disk_size_ = be64(header + 24);
  cluster_bits_ = header[32];
  l2_bits_ = header[33];
  if (cluster_bits_ < 9 || cluster_bits_ > 16 || l2_bits_ < 6 || l2_bits_ > 13)
    return fail(reason, "its cluster or table size is not one the format allows");
  if (be32(header + 36) != 0) return fail(reason, "it is encrypted; decrypt it first with qemu-img convert");
  const uint32_t shift = cluster_bits_ + l2_bits_;
  const uint64_t needed = (disk_size_ >> shift) + ((disk_size_ & ((uint64_t{1} << shift) - 1)) != 0);
  return read_backing_name(be64(header + 8), be32(header + 16), reason) &&
         read_l1(be64(header + 40), needed, reason);
}

bool qcow_tables::open_v2(const uint8_t* header, std::string* reason) {
  cluster_bits_ = be32(header + 20);
  if (cluster_bits_ < 9 || cluster_bits_ > 21)
    return fail(reason, "its cluster size is not one the format allows");
  l2_bits_ = cluster_bits_ - 3;
  disk_size_ = be64(header + 24);
  if (be32(header + 32) != 0)
    return fail(reason, "it is encrypted; decrypt it first with qemu-img convert and its secret");
  uint64_t extensions = 72;
  if (version_ == 3) {
    const uint64_t features = be64(header + 72);
    if (features & feature_data_file)
      return fail(reason, "it keeps its data in a separate data file, which cannot be read");
    if (features & feature_extended_l2)
      return fail(reason, "it uses subclusters (extended L2 entries), which cannot be read");
    if (const uint64_t unknown = features & ~(feature_dirty | feature_corrupt | feature_data_file |
                                              feature_compression | feature_extended_l2))
      return fail(reason, "it uses features that cannot be read (incompatible feature bits " +
                              std::to_string(unknown) + ")");
    extensions = be32(header + 100);
    if (extensions < 104 || extensions > cluster_size() || extensions > file_size_)
      return fail(reason,
                  "its header length " + std::to_string(extensions) + " is not one the format allows");
    deflate_ = !(features & feature_compression) || extensions <= 104 || header[104] == 0;
  }
  const uint64_t backing_offset = be64(header + 8);
  if (!read_backing_name(backing_offset, be32(header + 16), reason)) return false;
  uint64_t end = std::min(cluster_size(), file_size_);
  if (backing_offset != 0 && backing_offset < end) end = backing_offset;
  if (!read_extensions(extensions, end)) return fail(reason, "its header extensions cannot be read");
  const uint32_t l1_size = be32(header + 36);
  const uint32_t shift = cluster_bits_ + l2_bits_;
  const uint64_t needed = (disk_size_ >> shift) + ((disk_size_ & ((uint64_t{1} << shift) - 1)) != 0);
  if (l1_size < needed) return fail(reason, "its L1 table is too small for the size of its disk");
  // The library reads the whole table as the header gives it, so all of it must be in the file.
  const uint64_t l1_offset = be64(header + 40);
  if (l1_size > largest_l1) return fail(reason, "its L1 table is larger than the format allows");
  if (!inside(l1_offset, uint64_t{l1_size} * 8))
    return fail(reason, "its L1 table (" + range_text(l1_offset, uint64_t{l1_size} * 8) +
                            ") lies past the end of the file (" + std::to_string(file_size_) +
                            " bytes): the file is cut off");
  return read_l1(l1_offset, needed, reason);
}

bool qcow_tables::read_backing_name(uint64_t offset, uint32_t length, std::string* reason) {
  if (offset == 0 || length == 0) return true;
  if (length > longest_backing_name)
    return fail(reason, "its backing file name is longer than the format allows");
  if (!inside(offset, length))
    return fail(reason, "its backing file name (" + range_text(offset, length) +
                            ") lies past the end of the file: the file is cut off");
  backing_name_.resize(length);
  if (!read_(offset, backing_name_.data(), length))
    return fail(reason, "its backing file name cannot be read");
  // A name stops at a NUL byte, if it holds one.
  backing_name_.resize(std::strlen(backing_name_.c_str()));
  return true;
}

bool qcow_tables::read_extensions(uint64_t from, uint64_t to) {
  for (uint64_t at = from; at + 8 <= to;) {
    uint8_t head[8];
    if (!read_(at, head, sizeof head)) return false;
    const uint32_t type = be32(head), length = be32(head + 4);
    if (type == 0) break;
    if (length > to - at - 8) break;  // runs past the header's cluster: not an extension
    if (type == backing_format_extension && length <= longest_backing_name) {
      backing_format_.resize(length);
      if (!read_(at + 8, backing_format_.data(), length)) return false;
      backing_format_.resize(std::strlen(backing_format_.c_str()));
    }
    at += 8 + (uint64_t{length} + 7) / 8 * 8;
  }
  return true;
}

bool qcow_tables::read_l1(uint64_t offset, uint64_t entries, std::string* reason) {
  if (entries > largest_l1) return fail(reason, "its disk is larger than its tables can map");
  if (!inside(offset, entries * 8))
    return fail(reason, "its L1 table (" + range_text(offset, entries * 8) +
                            ") lies past the end of the file (" + std::to_string(file_size_) +
                            " bytes): the file is cut off");
  std::vector<uint8_t> bytes(entries * 8);
  if (!bytes.empty() && !read_(offset, bytes.data(), bytes.size()))
    return fail(reason, "its L1 table cannot be read");
  l1_.resize(entries);
  for (uint64_t i = 0; i < entries; ++i) l1_[i] = be64(bytes.data() + i * 8);
  return true;
}

const std::vector<uint64_t>* qcow_tables::l2_table(uint64_t offset) {
  if (const auto it = l2_cache_.find(offset); it != l2_cache_.end()) return &it->second;
  const uint64_t bytes = uint64_t{8} << l2_bits_;
  if (!inside(offset, bytes)) return nullptr;
  std::vector<uint8_t> raw(bytes);
  if (!read_(offset, raw.data(), raw.size())) return nullptr;
  if (cached_bytes_ + bytes > l2_cache_bytes) l2_cache_.clear(), cached_bytes_ = 0;
  std::vector<uint64_t>& table = l2_cache_[offset];
  table.resize(raw.size() / 8);
  for (size_t i = 0; i < table.size(); ++i) table[i] = be64(raw.data() + i * 8);
  cached_bytes_ += bytes;
  return &table;
}

qcow_tables::cluster_s qcow_tables::locate(uint64_t index) {
  const uint64_t clusters = (disk_size_ >> cluster_bits_) + ((disk_size_ & (cluster_size() - 1)) != 0);
  if (index >= clusters) return {place::absent};
  const uint64_t l1_entry = l1_[index >> l2_bits_];
  uint64_t l2_offset = l1_entry;
  if (version_ >= 2) {
    if (l1_entry & l1_reserved) return {place::missing};
    l2_offset = l1_entry & offset_mask;
    if (l2_offset % cluster_size() != 0) return {place::missing};
  }
  if (l2_offset == 0) return {place::absent};
  const std::vector<uint64_t>* table = l2_table(l2_offset);
  if (!table) return {place::missing};
  return entry_place((*table)[index & ((uint64_t{1} << l2_bits_) - 1)]);
}

qcow_tables::cluster_s qcow_tables::entry_place(uint64_t entry) const {
  const auto stored = [this](place where, uint64_t offset, uint64_t length) {
    return inside(offset, length) ? cluster_s{where, offset, length} : cluster_s{place::missing};
  };
  if (version_ == 1) {
    if (entry & v1_compressed_flag) {
      const uint32_t shift = 63 - cluster_bits_;
      const uint64_t length = (entry >> shift) & (cluster_size() - 1);
      if (length == 0) return {place::missing};  // no stream to inflate
      return stored(place::compressed, entry & ((uint64_t{1} << shift) - 1), length);
    }
    if (entry == 0) return {place::absent};
    return stored(place::data, entry, cluster_size());
  }
  if (entry & compressed_flag) {
    // The offset takes the low bits, the count of 512-byte sectors after the first the bits above.
    const uint32_t shift = 62 - (cluster_bits_ - 8);
    const uint64_t offset = entry & ((uint64_t{1} << shift) - 1);
    const uint64_t sectors = ((entry >> shift) & ((uint64_t{1} << (cluster_bits_ - 8)) - 1)) + 1;
    // The count covers whole sectors, and a file written with compressed clusters is not always
    // padded to a whole sector: the last one may end inside the file's last, partial sector.
    const uint64_t length = sectors * 512 - offset % 512;
    if (offset >= file_size_ || length > (file_size_ + 511) / 512 * 512 - offset) return {place::missing};
    return {place::compressed, offset, std::min(length, file_size_ - offset)};
  }
  if (entry & l2_reserved) return {place::missing};
  if (entry & zero_flag) return {version_ == 3 ? place::zero : place::missing};
  const uint64_t offset = entry & offset_mask;
  if (offset == 0) return {place::absent};
  if (offset % cluster_size() != 0) return {place::missing};
  return stored(place::data, offset, cluster_size());
}

}  // namespace platform
