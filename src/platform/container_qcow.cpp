// QCOW2 (and QCOW1) images through libqcow, with their backing files.
#include <libqcow.h>

#include "platform/container_chain.h"

namespace platform {

namespace {

struct qcow_family {
  static constexpr const char* parent_word = "backing file";
  using handle = libqcow_file_t;

  static handle* open(const std::string& path, std::string* error) {
    handle* file = nullptr;
    libqcow_error_t* failure = nullptr;
    if (libqcow_file_initialize(&file, &failure) != 1 ||
        libqcow_file_open(file, path.c_str(), LIBQCOW_OPEN_READ, &failure) != 1) {
      if (error) *error = reason(&failure);
      if (file) libqcow_file_free(&file, nullptr);
      return nullptr;
    }
    uint32_t method = LIBQCOW_ENCRYPTION_METHOD_NONE;
    if (libqcow_file_get_encryption_method(file, &method, nullptr) == 1 &&
        method != LIBQCOW_ENCRYPTION_METHOD_NONE) {
      if (error) *error = "it is encrypted; decrypt it first with qemu-img convert and its secret";
      close(file);
      return nullptr;
    }
    return file;
  }
  static void close(handle* file) {
    libqcow_file_close(file, nullptr);
    libqcow_file_free(&file, nullptr);
  }
  static bool set_parent(handle* file, handle* parent) {
    return libqcow_file_set_parent_file(file, parent, nullptr) == 1;
  }
  static bool media_size(handle* file, uint64_t* size) {
    size64_t bytes = 0;
    if (libqcow_file_get_media_size(file, &bytes, nullptr) != 1) return false;
    *size = bytes;
    return true;
  }
  static std::string parent_name(handle* file) {
    return utf8_value(file, libqcow_file_get_utf8_backing_filename_size,
                      libqcow_file_get_utf8_backing_filename);
  }
  static int64_t read(handle* file, uint64_t offset, void* buffer, size_t length) {
    return libqcow_file_read_buffer_at_offset(file, buffer, length, static_cast<off64_t>(offset), nullptr);
  }
  static std::string reason(libqcow_error_t** error) {
    return take_library_error<libqcow_error_t, libqcow_error_backtrace_sprint, libqcow_error_free>(error);
  }
};

}  // namespace

std::unique_ptr<container_image> open_qcow(const std::string& path, std::string* error) {
  auto image = std::make_unique<chained_image<qcow_family>>(container_kind::qcow);
  if (!image->open(path, error)) return nullptr;
  return image;
}

}  // namespace platform
