// VMDK images through libvmdk: a descriptor with its extent files beside it, or one sparse file
// with the descriptor inside; a snapshot reads through its parent.
#include <libbfio.h>
#include <libvmdk.h>

#include <fstream>

#include "platform/container_chain.h"

namespace platform {

namespace {

// Whether the file is one sparse file with its descriptor inside.
bool embedded_descriptor(const std::string& path) {
  char magic[4] = {};
  std::ifstream in(path, std::ios::binary);
  return in.read(magic, sizeof magic) && std::string(magic, 4) == "KDMV";
}

struct vmdk_file {
  libvmdk_handle_t* handle = nullptr;
  libbfio_pool_t* pool = nullptr;  // the extent files we opened; null for zero extents alone
};

bool say(std::string* error, const std::string& text) {
  *error = text;
  return false;
}

bool append_file(libbfio_pool_t* pool, const std::string& path) {
  libbfio_handle_t* handle = nullptr;
  int entry = 0;
  if (libbfio_file_initialize(&handle, nullptr) != 1) return false;
  if (libbfio_file_set_name(handle, path.c_str(), path.size(), nullptr) != 1 ||
      libbfio_pool_append_handle(pool, &entry, handle, LIBBFIO_OPEN_READ, nullptr) != 1) {
    libbfio_handle_free(&handle, nullptr);
    return false;
  }
  return true;  // the pool owns the file handle now
}

// The extent files, found and looked at by us before anything opens them (a FIFO would make the
// open wait for ever), in the order the descriptor lists them. False with *error naming the extent.
bool pool_extents(vmdk_file* file, const std::string& path, std::string* error) {
  int extents = 0;
  if (libvmdk_handle_get_number_of_extents(file->handle, &extents, nullptr) != 1 || extents <= 0)
    return say(error, "it lists no extents");
  if (libbfio_pool_initialize(&file->pool, 0, 0, nullptr) != 1) return say(error, "out of memory");
  const bool embedded = embedded_descriptor(path);
  for (int i = 0; i < extents; ++i) {
    libvmdk_extent_descriptor_t* extent = nullptr;
    if (libvmdk_handle_get_extent_descriptor(file->handle, i, &extent, nullptr) != 1)
      return say(error, "its extent " + std::to_string(i + 1) + " cannot be read");
    const std::string named = utf8_value(extent, libvmdk_extent_descriptor_get_utf8_filename_size,
                                         libvmdk_extent_descriptor_get_utf8_filename);
    libvmdk_extent_descriptor_free(&extent, nullptr);
    if (named.empty())
      return say(error, "its extent " + std::to_string(i + 1) + " names no file, beside extents that do");
    // The descriptor inside a single sparse file names that file by the name it had when it was
    // made; a renamed copy would look for the old name. Its one extent is the file itself.
    const std::string at = embedded && extents == 1 ? path : locate_parent(path, named);
    struct stat st {};
    if (stat(at.c_str(), &st) != 0)
      return say(error, "its extent " + named + " is missing (looked for " + at + ")");
    if (!S_ISREG(st.st_mode) && !S_ISBLK(st.st_mode))
      return say(error, "its extent " + named + " (" + at + ") is " + file_type_text(st.st_mode) +
                            ", not a disk image");
    if (!append_file(file->pool, at)) return say(error, "its extent " + at + " cannot be opened");
  }
  return true;
}

// Whether every extent is a zero extent, which has no file.
bool only_zero_extents(libvmdk_handle_t* handle) {
  int extents = 0;
  if (libvmdk_handle_get_number_of_extents(handle, &extents, nullptr) != 1 || extents <= 0) return false;
  for (int i = 0; i < extents; ++i) {
    libvmdk_extent_descriptor_t* extent = nullptr;
    int type = 0;
    if (libvmdk_handle_get_extent_descriptor(handle, i, &extent, nullptr) != 1) return false;
    libvmdk_extent_descriptor_get_type(extent, &type, nullptr);
    libvmdk_extent_descriptor_free(&extent, nullptr);
    if (type != LIBVMDK_EXTENT_TYPE_ZERO) return false;
  }
  return true;
}

struct vmdk_family {
  static constexpr const char* parent_word = "parent image";
  using handle = vmdk_file;

  static handle* open(const std::string& path, std::string* error) {
    auto* file = new vmdk_file;
    libvmdk_error_t* failure = nullptr;
    std::string why;
    if (libvmdk_handle_initialize(&file->handle, &failure) != 1 ||
        libvmdk_handle_open(file->handle, path.c_str(), LIBVMDK_OPEN_READ, &failure) != 1) {
      why = reason(&failure);
      if (file->handle) libvmdk_handle_free(&file->handle, nullptr);
      file->handle = nullptr;
    } else if (only_zero_extents(file->handle)) {
      if (libvmdk_handle_open_extent_data_files(file->handle, &failure) != 1) why = reason(&failure);
    } else if (pool_extents(file, path, &why) &&
               libvmdk_handle_open_extent_data_files_file_io_pool(file->handle, file->pool, &failure) != 1) {
      why = reason(&failure);
    }
    if (!why.empty()) {
      if (error) *error = why;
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
