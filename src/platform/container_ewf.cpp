// E01 (Expert Witness) images through libewf: a split set opens from any of its segments.
#include <libewf.h>

#include <cstdio>
#include <string>

#include "platform/container_formats.h"

namespace platform {

namespace {

// Hands the error to take_library_error, which keeps only its innermost cause and frees it; with
// no error it gives library_reason's default text.
std::string ewf_error(libewf_error_t** error) {
  return take_library_error<libewf_error_t, libewf_error_backtrace_sprint, libewf_error_free>(error);
}

// Two lowercase hex digits per byte, so {0xab, 0x01} gives "ab01"; `two` holds three chars to
// leave room for snprintf's terminating zero.
std::string hex(const uint8_t* bytes, size_t length) {
  std::string text;
  char two[3];
  for (size_t i = 0; i < length; ++i) {
    std::snprintf(two, sizeof two, "%02x", bytes[i]);
    text += two;
  }
  return text;
}

class ewf_image final : public container_image {
 public:
  ewf_image() : container_image(container_kind::ewf) {}
  // The handle is closed only when the open succeeded, but freed whenever it was initialized, even
  // by a failed open.
  ~ewf_image() override {
    if (!handle_) return;
    if (opened_) libewf_handle_close(handle_, nullptr);
    libewf_handle_free(&handle_, nullptr);
  }

  bool open(const std::string& path, std::string* error) {
    libewf_error_t* failure = nullptr;
    char** names = nullptr;
    int count = 0;
    // The set's segments (.E01, .E02, ... .EAA) are found from the name of one of them.
    if (libewf_glob(path.c_str(), path.size(), LIBEWF_FORMAT_UNKNOWN, &names, &count, &failure) != 1)
      return fail(error, path + ": " + ewf_error(&failure));
    // Because of &&, the open is not tried when initializing fails, and `failure` holds the error
    // of whichever call failed.
    bool ok = libewf_handle_initialize(&handle_, &failure) == 1 &&
              libewf_handle_open(handle_, names, count, LIBEWF_OPEN_READ, &failure) == 1;
    // The glob list is freed on both outcomes, before `ok` decides whether to fail.
    libewf_glob_free(names, count, nullptr);
    if (!ok) return fail(error, path + ": " + ewf_error(&failure));
    // Set before the checks below, which can still fail, so the destructor closes the open handle
    // in that case too.
    opened_ = true;
    // A set with a segment missing, or whose last segment is cut off, opens all the same and
    // reads zeros where the data is gone.
    if (libewf_handle_segment_files_corrupted(handle_, nullptr) != 0)
      return fail(error, path + ": the E01 set is incomplete or truncated (" + std::to_string(count) +
                             " segment file" + (count == 1 ? "" : "s") +
                             " found; a segment after the last one is missing or the last one is cut off)");
    size64_t bytes = 0;
    if (libewf_handle_get_media_size(handle_, &bytes, &failure) != 1)
      return fail(error, path + ": " + ewf_error(&failure));
    // Becomes the bound that container_image::read clips every read to.
    size_ = bytes;
    return true;
  }

  std::string stored_md5() const override {
    uint8_t md5[16];
    return libewf_handle_get_md5_hash(handle_, md5, sizeof md5, nullptr) == 1 ? hex(md5, sizeof md5) : "";
  }
  std::string stored_sha1() const override {
    uint8_t sha1[20];
    return libewf_handle_get_sha1_hash(handle_, sha1, sizeof sha1, nullptr) == 1 ? hex(sha1, sizeof sha1)
                                                                                 : "";
  }
  uint32_t checksum_errors() const override {
    uint32_t count = 0;
    // A failed query reads as no checksum errors.
    return libewf_handle_get_number_of_checksum_errors(handle_, &count, nullptr) == 1 ? count : 0;
  }

 protected:
  int64_t read_at(uint64_t offset, void* buffer, size_t length) override {
    // A negative library result becomes -1, which container_image::read reports as EIO.
    return libewf_handle_read_random(handle_, buffer, length, static_cast<off64_t>(offset), nullptr);
  }

 private:
  static bool fail(std::string* error, const std::string& text) {
    if (error) *error = text;
    return false;
  }
  libewf_handle_t* handle_ = nullptr;
  bool opened_ = false;
};

}  // namespace

std::unique_ptr<container_image> open_ewf(const std::string& path, std::string* error) {
  auto image = std::make_unique<ewf_image>();
  // On failure *error is already set, and the partly opened handle is released by the image's
  // destructor.
  if (!image->open(path, error)) return nullptr;
  return image;
}

}  // namespace platform
