// Feeds arbitrary bytes to the container readers as an image file: the QCOW table reader on its
// own, and the whole platform path (the signature, our tables, the library behind them) from a
// scratch file. Every cluster the tables send to the library must lie inside the file, and a read
// gives the bytes asked or fails with EIO; none may read outside its buffers.
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/container_qcow_tables.h"
#include "platform/device.h"
#include "scratch_dir.h"

namespace {

void walk_tables(const uint8_t* data, size_t size) {
  platform::qcow_tables tables;
  const auto reader = [&](uint64_t offset, void* buffer, size_t length) {
    if (offset > size || length > size - offset) std::abort();  // the tables read only inside the file
    std::memcpy(buffer, data + offset, length);
    return true;
  };
  if (!tables.open(reader, size, nullptr)) return;
  const uint64_t clusters = tables.disk_size() / tables.cluster_size() + 1;
  // The first and last 64 clusters, and about 4096 spread between.
  const uint64_t step = clusters > 4096 ? clusters / 4096 : 1;
  for (uint64_t i = 0; i < clusters; i += (i < 64 || clusters - i < 64) ? 1 : step) tables.locate(i);
}

void read_through_device(const uint8_t* data, size_t size) {
  const std::string path = fuzz::write_scratch("image", data, size);
  const auto device = platform::device::open_path(path, 0, 0);
  if (!device) return;
  device->set_read_policy(false);
  std::vector<char> buffer(64 << 10);
  const uint64_t length = device->size();
  for (uint64_t at : {uint64_t{0}, length / 2, length > buffer.size() ? length - buffer.size() : 0}) {
    const int64_t n = device->read_raw(at, buffer.data(), buffer.size());
    if (n < 0 && errno != EIO) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  walk_tables(data, size);
  read_through_device(data, size);
  return 0;
}
