#pragma once
#include <string>

namespace platform {

// A folder recovered files are written into, held open by descriptor so that nothing below it is
// reached through a symbolic link: every sub-folder is entered with O_NOFOLLOW | O_DIRECTORY from
// its parent's descriptor, and every file is created with O_CREAT | O_EXCL | O_NOFOLLOW, never
// removed and reopened. Errors are errno values. Move-only; closes its descriptor when it goes.
class output_dir {
 public:
  output_dir() = default;
  ~output_dir();
  output_dir(output_dir&& other) noexcept;
  output_dir& operator=(output_dir&& other) noexcept;
  output_dir(const output_dir&) = delete;
  output_dir& operator=(const output_dir&) = delete;

  // The destination the user chose (a link there is the user's own choice and is followed),
  // created with its parents when missing.
  static output_dir open_root(const std::string& path, int* error);

  bool is_open() const { return fd_ >= 0; }
  int fd() const { return fd_; }

  // The sub-folder `name`, made when missing. A name taken by a link or by something that is not
  // a folder fails with ENOTDIR (ELOOP for a link); *created says whether it was made now.
  output_dir enter(const std::string& name, bool* created, int* error) const;
  // Makes a new sub-folder `name`; EEXIST when anything has that name.
  output_dir make(const std::string& name, int* error) const;
  // Creates the new file `name`, open for writing; -1 with *error (EEXIST when the name is taken,
  // by anything, dangling links included).
  int create_file(const std::string& name, int* error) const;
  // Whether `name` is a symbolic link (never followed, never written through).
  bool is_link(const std::string& name) const;
  // Removes the file `name` (a file this writer created and could not finish).
  void remove_file(const std::string& name) const;

 private:
  explicit output_dir(int fd) : fd_(fd) {}
  int fd_ = -1;
};

// Writes all of `size` bytes, going on after short writes and interruptions: 0, or the errno.
int write_all(int fd, const void* data, size_t size);

}  // namespace platform
