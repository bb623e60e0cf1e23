// VMDK images through libvmdk: a descriptor with its extent files beside it, or one sparse file
// with the descriptor inside; a snapshot reads through its parent.
#include <libbfio.h>
#include <libvmdk.h>

#include <fstream>

#include "platform/container_chain.h"

namespace platform {

namespace {

// The descriptor inside a single sparse file names that file as its extent, by the name it had
// when it was made; a renamed copy would look for the old name. Its one extent is read from the
// file itself instead, through a pool that holds only it.
bool embedded_descriptor(const std::string& path) {
  char magic[4] = {};
  std::ifstream in(path, std::ios::binary);
  return in.read(magic, sizeof magic) && std::string(magic, 4) == "KDMV";
}

struct vmdk_file {
  libvmdk_handle_t* handle = nullptr;
  libbfio_pool_t* pool = nullptr;  // the extent files when we opened them, else null
};

bool open_self_extent(vmdk_file* file, const std::string& path) {
  libbfio_handle_t* self = nullptr;
  int entry = 0;
  if (libbfio_file_initialize(&self, nullptr) != 1) return false;
  if (libbfio_file_set_name(self, path.c_str(), path.size(), nullptr) != 1 ||
      libbfio_pool_initialize(&file->pool, 0, 0, nullptr) != 1 ||
      libbfio_pool_append_handle(file->pool, &entry, self, LIBBFIO_OPEN_READ, nullptr) != 1) {
    libbfio_handle_free(&self, nullptr);
    return false;
  }
  return true;  // the pool owns the file handle now
}

bool open_extents(vmdk_file* file, const std::string& path, libvmdk_error_t** failure) {
  int extents = 0;
  if (embedded_descriptor(path) &&
      libvmdk_handle_get_number_of_extents(file->handle, &extents, nullptr) == 1 && extents == 1 &&
      open_self_extent(file, path))
    return libvmdk_handle_open_extent_data_files_file_io_pool(file->handle, file->pool, failure) == 1;
  // The extents a descriptor names are looked for beside it, whatever the working directory.
  const size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
  return libvmdk_handle_set_extent_data_files_path(file->handle, folder.c_str(), folder.size(), failure) ==
             1 &&
         libvmdk_handle_open_extent_data_files(file->handle, failure) == 1;
}

struct vmdk_family {
  static constexpr const char* parent_word = "parent image";
  using handle = vmdk_file;

  static handle* open(const std::string& path, std::string* error) {
    auto* file = new vmdk_file;
    libvmdk_error_t* failure = nullptr;
    const bool opened = libvmdk_handle_initialize(&file->handle, &failure) == 1 &&
                        libvmdk_handle_open(file->handle, path.c_str(), LIBVMDK_OPEN_READ, &failure) == 1;
    if (!opened || !open_extents(file, path, &failure)) {
      if (error) *error = reason(&failure);
      if (!opened && file->handle) {
        libvmdk_handle_free(&file->handle, nullptr);
        file->handle = nullptr;
      }
      close(file);
      return nullptr;
    }
    return file;
  }
  static void close(handle* file) {
    if (file->handle) {
      libvmdk_handle_close(file->handle, nullptr);
      libvmdk_handle_free(&file->handle, nullptr);
    }
    if (file->pool) libbfio_pool_free(&file->pool, nullptr);
    delete file;
  }
  static bool set_parent(handle* file, handle* parent) {
    return libvmdk_handle_set_parent_handle(file->handle, parent->handle, nullptr) == 1;
  }
  static bool media_size(handle* file, uint64_t* size) {
    size64_t bytes = 0;
    if (libvmdk_handle_get_media_size(file->handle, &bytes, nullptr) != 1) return false;
    *size = bytes;
    return true;
  }
  static std::string parent_name(handle* file) {
    return utf8_value(file->handle, libvmdk_handle_get_utf8_parent_filename_size,
                      libvmdk_handle_get_utf8_parent_filename);
  }
  static int64_t read(handle* file, uint64_t offset, void* buffer, size_t length) {
    return libvmdk_handle_read_buffer_at_offset(file->handle, buffer, length, static_cast<off64_t>(offset),
                                                nullptr);
  }
  static std::string reason(libvmdk_error_t** error) {
    return take_library_error<libvmdk_error_t, libvmdk_error_backtrace_sprint, libvmdk_error_free>(error);
  }
};

}  // namespace

std::unique_ptr<container_image> open_vmdk(const std::string& path, std::string* error) {
  auto image = std::make_unique<chained_image<vmdk_family>>(container_kind::vmdk);
  if (!image->open(path, error)) return nullptr;
  return image;
}

}  // namespace platform
