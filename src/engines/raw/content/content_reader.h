#pragma once
#include <QByteArray>
#include <cstdint>

// Random access to one carved file's bytes for the metadata readers. A reader may stop giving
// bytes once it has read its budget, so a crafted file can never make a reader walk a whole disk.
class content_reader_i {
 public:
  virtual ~content_reader_i() = default;
  virtual uint64_t size() const = 0;
  // Up to `length` bytes from `at`: fewer at the end of the file, on a read error or once the
  // budget is spent.
  virtual QByteArray read(uint64_t at, uint32_t length) = 0;
};

// A file held in memory (tests, fuzzing, and a part of a file read already, such as a JPEG's
// metadata segment).
class memory_reader_c : public content_reader_i {
 public:
  explicit memory_reader_c(QByteArray bytes) : bytes_(std::move(bytes)) {}
  uint64_t size() const override { return static_cast<uint64_t>(bytes_.size()); }
  QByteArray read(uint64_t at, uint32_t length) override {
    if (at >= size()) return {};
    return bytes_.mid(static_cast<qsizetype>(at),
                      static_cast<qsizetype>(std::min<uint64_t>(length, size() - at)));
  }

 private:
  QByteArray bytes_;
};
