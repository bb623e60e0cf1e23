#include "ntfs_image_patch.h"

#include <cstring>
#include <fstream>
#include <vector>

namespace {

template <class T>
T get(const std::vector<char>& bytes, size_t at) {
  T value{};
  if (at + sizeof value <= bytes.size()) std::memcpy(&value, bytes.data() + at, sizeof value);
  return value;
}

bool read_at(const std::string& image, uint64_t offset, std::vector<char>& bytes) {
  std::ifstream in(image, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(offset));
  return static_cast<bool>(in.read(bytes.data(), static_cast<std::streamsize>(bytes.size())));
}

bool write_at(const std::string& image, uint64_t offset, const std::vector<char>& bytes) {
  std::fstream out(image, std::ios::binary | std::ios::in | std::ios::out);
  out.seekp(static_cast<std::streamoff>(offset));
  return static_cast<bool>(out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())));
}

}  // namespace

bool mft_location(const std::string& image, uint64_t* offset, uint32_t* record_size) {
  std::vector<char> boot(512);
  if (!read_at(image, 0, boot) || std::memcmp(boot.data() + 3, "NTFS    ", 8) != 0) return false;
  const uint32_t sector = get<uint16_t>(boot, 0x0B);
  const auto per_cluster = get<uint8_t>(boot, 0x0D);
  const uint32_t cluster = sector * (per_cluster > 0x80 ? 1u << (256 - per_cluster) : per_cluster);
  const auto per_record = get<int8_t>(boot, 0x40);
  *record_size = per_record < 0 ? 1u << -per_record : per_record * cluster;
  *offset = get<uint64_t>(boot, 0x30) * cluster;
  return cluster != 0;
}

bool zero_mft(const std::string& image, uint64_t length) {
  uint64_t offset = 0;
  uint32_t size = 0;
  return mft_location(image, &offset, &size) && write_at(image, offset, std::vector<char>(length));
}

bool set_name_parent(const std::string& image, uint64_t number, uint64_t parent) {
  uint64_t mft = 0;
  uint32_t size = 0;
  if (!mft_location(image, &mft, &size)) return false;
  std::vector<char> record(size);
  const uint64_t at = mft + number * size;
  if (!read_at(image, at, record) || std::memcmp(record.data(), "FILE", 4) != 0) return false;
  for (size_t attr = get<uint16_t>(record, 0x14); attr + 24 <= size;) {
    const auto type = get<uint32_t>(record, attr);
    const auto length = get<uint32_t>(record, attr + 4);
    if (type == 0xFFFFFFFF || length == 0) break;
    if (type == 0x30) {
      const size_t reference = attr + get<uint16_t>(record, attr + 0x14);
      // The last two bytes of every sector hold the update sequence; they must stay.
      if (reference % 512 > 512 - 8) return false;
      const uint64_t value = (get<uint64_t>(record, reference) & 0xFFFF000000000000ULL) | parent;
      std::memcpy(record.data() + reference, &value, sizeof value);
      return write_at(image, at, record);
    }
    attr += length;
  }
  return false;
}
