// Small valid files built in memory for the scan tests.
#pragma once
#include <zlib.h>

#include <cstdint>
#include <string>

namespace test_files {

inline void put_be32(std::string& s, uint32_t v) {
  for (int i = 3; i >= 0; --i) s += static_cast<char>(v >> (8 * i));
}
inline void put_le(std::string& s, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) s += static_cast<char>(v >> (8 * i));
}

inline void png_chunk(std::string& out, const char* type, const std::string& data) {
  put_be32(out, static_cast<uint32_t>(data.size()));
  std::string body = std::string(type, 4) + data;
  out += body;
  put_be32(out, static_cast<uint32_t>(
                    crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

// A grey PNG of `height` rows of 16 pixels; `filler` bytes of an extra ancillary chunk make it larger.
inline std::string png(uint32_t height = 4, size_t filler = 0) {
  std::string out = "\x89PNG\r\n\x1a\n";
  std::string ihdr;
  put_be32(ihdr, 16);
  put_be32(ihdr, height);
  ihdr += std::string("\x08\x00\x00\x00\x00", 5);
  png_chunk(out, "IHDR", ihdr);
  if (filler) png_chunk(out, "tEXt", std::string("Comment\0", 8) + std::string(filler, 'x'));
  std::string raw(height * 17, '\0');
  uLongf length = compressBound(static_cast<uLong>(raw.size()));
  std::string packed(length, '\0');
  compress(reinterpret_cast<Bytef*>(packed.data()), &length, reinterpret_cast<const Bytef*>(raw.data()),
           static_cast<uLong>(raw.size()));
  packed.resize(length);
  png_chunk(out, "IDAT", packed);
  png_chunk(out, "IEND", "");
  return out;
}

// Appends the central directory of a one-entry archive whose local header starts at 0, and its end
// record.
inline void zip_directory(std::string& z, const std::string& name, uint16_t flags, uint16_t method,
                          uint32_t crc, uint64_t compressed, uint64_t original) {
  const size_t central = z.size();
  z += "PK\x01\x02";
  put_le(z, 20, 2), put_le(z, 20, 2), put_le(z, flags, 2), put_le(z, method, 2), put_le(z, 0, 4),
      put_le(z, crc, 4);
  put_le(z, compressed, 4), put_le(z, original, 4), put_le(z, name.size(), 2);
  put_le(z, 0, 2), put_le(z, 0, 2), put_le(z, 0, 2), put_le(z, 0, 2), put_le(z, 0, 4), put_le(z, 0, 4);
  z += name;
  const size_t central_size = z.size() - central;
  z += "PK\x05\x06";
  put_le(z, 0, 4), put_le(z, 1, 2), put_le(z, 1, 2), put_le(z, central_size, 4), put_le(z, central, 4),
      put_le(z, 0, 2);
}

// A ZIP with one stored entry whose data starts `data_at` bytes into the archive (data_at >= 35).
inline std::string stored_zip(const std::string& content, size_t data_at = 512) {
  const std::string name = "f";
  const size_t extra = data_at - 30 - name.size();
  const uint32_t crc = static_cast<uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(content.data()), static_cast<uInt>(content.size())));
  std::string z = "PK\x03\x04";
  put_le(z, 20, 2), put_le(z, 0, 2), put_le(z, 0, 2), put_le(z, 0, 4), put_le(z, crc, 4);
  put_le(z, content.size(), 4), put_le(z, content.size(), 4), put_le(z, name.size(), 2), put_le(z, extra, 2);
  z += name + std::string(extra, '\0') + content;
  zip_directory(z, name, 0, 0, crc, content.size(), content.size());
  return z;
}

// A ZIP with one deflated entry written as a stream: the local header leaves the sizes 0 and a
// data descriptor (with its signature) follows the data.
inline std::string streamed_zip(const std::string& content) {
  uLongf length = compressBound(static_cast<uLong>(content.size()));
  std::string zlib_stream(length, '\0');
  compress(reinterpret_cast<Bytef*>(zlib_stream.data()), &length,
           reinterpret_cast<const Bytef*>(content.data()), static_cast<uLong>(content.size()));
  const std::string deflated = zlib_stream.substr(2, length - 6);  // the raw stream inside the zlib wrapper
  const uint32_t crc = static_cast<uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(content.data()), static_cast<uInt>(content.size())));
  const std::string name = "f";
  std::string z = "PK\x03\x04";
  put_le(z, 20, 2), put_le(z, 8, 2), put_le(z, 8, 2), put_le(z, 0, 4), put_le(z, 0, 4);
  put_le(z, 0, 4), put_le(z, 0, 4), put_le(z, name.size(), 2), put_le(z, 0, 2);
  z += name + deflated + "PK\x07\x08";
  put_le(z, crc, 4), put_le(z, deflated.size(), 4), put_le(z, content.size(), 4);
  zip_directory(z, name, 8, 8, crc, deflated.size(), content.size());
  return z;
}

}  // namespace test_files
