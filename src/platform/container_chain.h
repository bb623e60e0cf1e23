#pragma once
// A container that may read through parents (the parent of a differential VMDK, VHD or VHDX image).
// The libraries read one file each; the chain is opened here, parents found beside the image when
// their recorded path does not lead to them.
#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/container_formats.h"

namespace platform {

// A name a libyal call gives as UTF-8 after a call for its size; empty when there is none.
template <typename Handle, typename Error>
std::string utf8_value(Handle* file, int (*size_of)(Handle*, size_t*, Error**),
                       int (*get)(Handle*, uint8_t*, size_t, Error**)) {
  size_t size = 0;
  if (size_of(file, &size, nullptr) != 1 || size <= 1 || size > 65536) return {};
  std::vector<uint8_t> text(size);
  if (get(file, text.data(), text.size(), nullptr) != 1) return {};
  text.back() = 0;
  return std::string(reinterpret_cast<const char*>(text.data()));
}

// Family: the calls of one library, as static members: handle, open (null with the library's
// reason), close,
// set_parent, media_size, parent_name (empty when the file has none), read.
template <typename Family>
class chained_image final : public container_image {
  using handle = typename Family::handle;
  // Longer chains than this are taken for a loop of files naming each other.
  static constexpr int deepest_chain = 32;

 public:
  explicit chained_image(container_kind kind) : container_image(kind) {}
  ~chained_image() override {
    for (auto it = chain_.rbegin(); it != chain_.rend(); ++it) Family::close(*it);
  }
  chained_image(const chained_image&) = delete;
  chained_image& operator=(const chained_image&) = delete;

  bool open(const std::string& path, std::string* error) {
    std::string at = path;
    for (int depth = 0; depth < deepest_chain; ++depth) {
      std::string reason;
      handle* file = Family::open(at, &reason);
      if (!file)
        return fail(error,
                    at + ": cannot be opened as a " + container_name(kind()) + " image (" + reason + ")");
      chain_.push_back(file);
      if (chain_.size() > 1 && !Family::set_parent(chain_[chain_.size() - 2], file))
        return fail(error, path + ": " + at + " does not fit it as its " + Family::parent_word);
      if (chain_.size() == 1 && !Family::media_size(file, &size_))
        return fail(error, path + ": the size of its disk cannot be read");
      const std::string parent = Family::parent_name(file);
      if (parent.empty()) return true;
      const std::string next = locate_parent(at, parent);
      struct stat st {};
      if (stat(next.c_str(), &st) != 0)
        return fail(error, path + ": its " + Family::parent_word + " " + parent + " is missing (looked for " +
                               next + ")");
      // Looked at before the library opens it: opening a FIFO would wait for ever.
      if (!S_ISREG(st.st_mode) && !S_ISBLK(st.st_mode))
        return fail(error, path + ": its " + Family::parent_word + " " + parent + " (" + next + ") is " +
                               file_type_text(st.st_mode) + ", not a disk image");
      at = next;
    }
    return fail(error, path + ": its chain of " + Family::parent_word + "s does not end");
  }

 protected:
  int64_t read_at(uint64_t offset, void* buffer, size_t length) override {
    return Family::read(chain_.front(), offset, buffer, length);
  }

 private:
  static bool fail(std::string* error, const std::string& text) {
    if (error) *error = text;
    return false;
  }

  std::vector<handle*> chain_;  // the image first, then its parents in order
};

}  // namespace platform
