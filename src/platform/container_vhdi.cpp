// VHD and VHDX images through libvhdi; a differential image reads through its parent.
#include <libvhdi.h>

#include "platform/container_chain.h"

namespace platform {

namespace {

struct vhdi_family {
  static constexpr const char* parent_word = "parent image";
  using handle = libvhdi_file_t;

  static handle* open(const std::string& path, std::string* error) {
    handle* file = nullptr;
    libvhdi_error_t* failure = nullptr;
    if (libvhdi_file_initialize(&file, &failure) != 1 ||
        libvhdi_file_open(file, path.c_str(), LIBVHDI_OPEN_READ, &failure) != 1) {
      if (error) *error = reason(&failure);
      if (file) libvhdi_file_free(&file, nullptr);
      return nullptr;
    }
    return file;
  }
  static void close(handle* file) {
    libvhdi_file_close(file, nullptr);
    libvhdi_file_free(&file, nullptr);
  }
  static bool set_parent(handle* file, handle* parent) {
    return libvhdi_file_set_parent_file(file, parent, nullptr) == 1;
  }
  static bool media_size(handle* file, uint64_t* size) {
    size64_t bytes = 0;
    if (libvhdi_file_get_media_size(file, &bytes, nullptr) != 1) return false;
    *size = bytes;
    return true;
  }
  static std::string parent_name(handle* file) {
    uint32_t type = 0;
    if (libvhdi_file_get_disk_type(file, &type, nullptr) != 1 || type != LIBVHDI_DISK_TYPE_DIFFERENTIAL)
      return {};
    return utf8_value(file, libvhdi_file_get_utf8_parent_filename_size,
                      libvhdi_file_get_utf8_parent_filename);
  }
  static int64_t read(handle* file, uint64_t offset, void* buffer, size_t length) {
    return libvhdi_file_read_buffer_at_offset(file, buffer, length, static_cast<off64_t>(offset), nullptr);
  }
  static std::string reason(libvhdi_error_t** error) {
    return take_library_error<libvhdi_error_t, libvhdi_error_backtrace_sprint, libvhdi_error_free>(error);
  }
};

}  // namespace

std::unique_ptr<container_image> open_vhdi(const std::string& path, container_kind kind, std::string* error) {
  auto image = std::make_unique<chained_image<vhdi_family>>(kind);
  if (!image->open(path, error)) return nullptr;
  return image;
}

}  // namespace platform
