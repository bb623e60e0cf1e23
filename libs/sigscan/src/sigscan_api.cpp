// The C interface: a configuration shared by all scans, and devices opened for reading carved
// files back.
#include <cstdio>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>

#include "carver.h"
#include "file_layout.h"
#include "platform/device.h"
#include "sigscan/sigscan.h"
#include "type_table.h"
#include "volume_map.h"

// The object behind sc_handle: the opened device, the read position sc_seek sets and sc_read
// advances, and the volume map read on demand.
struct sc_device_s {
  std::unique_ptr<platform::device> device;
  uint64_t position = 0;
  std::unique_ptr<sigscan::volume_map> map;  // read when a layout is first asked for
};

namespace {

// Guards only the swap and read of `config`; each scan keeps its own shared_ptr, so a later
// sc_load_config cannot free a table that a running scan still uses.
std::mutex config_mutex;
std::shared_ptr<const sigscan::type_table> config;

std::shared_ptr<const sigscan::type_table> current_config() {
  std::lock_guard<std::mutex> lock(config_mutex);
  // Without a loaded configuration, the first caller installs a copy of the built-in table.
  if (!config) config = std::make_shared<sigscan::type_table>(sigscan::type_table::builtin());
  return config;
}

}  // namespace

int sc_load_config(const char* path) {
  // A null path opens an empty name, which fails, so that case falls through to the built-in
  // table.
  std::ifstream in(path ? path : "", std::ios::binary);
  std::string error = "cannot be read";
  auto table = std::make_shared<sigscan::type_table>();
  if (in) {
    std::ostringstream text;
    text << in.rdbuf();
    // On failure, parse puts the reason in `error`, which the message below prints.
    if (table->parse(text.str(), &error)) {
      std::lock_guard<std::mutex> lock(config_mutex);
      config = std::move(table);
      return 0;
    }
  }
  std::fprintf(stderr, "Tovadrin: signature configuration %s: %s; using the built-in file types\n",
               path ? path : "(none)", error.c_str());
  // Any failure replaces even a configuration loaded earlier with the built-in table, and reports
  // -1.
  std::lock_guard<std::mutex> lock(config_mutex);
  config = std::make_shared<sigscan::type_table>(sigscan::type_table::builtin());
  return -1;
}

int sc_scan(raw_scan_context_s* context, const char* device_path) {
  return sc_scan_from(context, device_path, 0, 0, nullptr);
}

int sc_scan_from(raw_scan_context_s* context, const char* device_path, uint32_t start_low,
                 uint32_t start_high, sc_reached_callback_t reached) {
  // -1 means bad arguments or a device that cannot be opened; -2 means the carver's run reported
  // failure.
  if (!context || !device_path) return -1;
  auto device = platform::device::open(device_path);
  if (!device) return -1;
  auto table = current_config();
  // The 64-bit start offset arrives as two 32-bit halves.
  return sigscan::carver(*table, *device, context, reached).run(uint64_t{start_high} << 32 | start_low) ? 0
                                                                                                        : -2;
}

sc_handle sc_open(const char* device_path) {
  if (!device_path) return nullptr;
  auto device = platform::device::open(device_path);
  if (!device) return nullptr;
  auto* handle = new sc_device_s;
  handle->device = std::move(device);
  return handle;
}

int sc_seek(sc_handle handle, uint32_t offset_low, uint32_t offset_high, int origin) {
  // Only origin 0 (from the device start) is accepted, and the position is not checked against the
  // device size.
  if (!handle || origin != 0) return -1;
  handle->position = static_cast<uint64_t>(offset_high) << 32 | offset_low;
  return 0;
}

int sc_read(sc_handle handle, void* buffer, uint32_t count) {
  if (!handle || !buffer) return -1;
  // The clamp keeps the byte count within the int return value.
  if (count > (1u << 30)) count = 1u << 30;
  int64_t n = handle->device->read(handle->position, buffer, count);
  if (n < 0) return -1;
  // Advancing by the bytes actually read makes successive reads continue where the last one
  // stopped.
  handle->position += static_cast<uint64_t>(n);
  return static_cast<int>(n);
}

void sc_close(sc_handle handle) { delete handle; }

int sc_layout(sc_handle handle, const char* extension, uint64_t offset, uint64_t size, sc_layout_s* layout) {
  if (!handle || !extension || !layout) return -1;
  auto table = current_config();
  // The volume map is read once per handle, on the first layout request, and reused after that.
  if (!handle->map)
    handle->map = std::make_unique<sigscan::volume_map>(sigscan::volume_map::read(*handle->device));
  sigscan::find_layout(*table, *handle->device, *handle->map, extension, offset, size, layout);
  return 0;
}
