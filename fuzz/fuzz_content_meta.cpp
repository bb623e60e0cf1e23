// Feeds arbitrary bytes as a carved file to the metadata readers: the first byte picks the file
// type, the rest is the file. Whatever it holds, a reader returns (no endless walk, no read past
// the file) and the name made from it is short and safe.
#include <cstdint>
#include <cstdlib>

#include "engines/raw/content/content_meta.h"
#include "engines/raw/content/content_name.h"
#include "engines/raw/content/content_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const char* const types[] = {"jpg", "tif",  "cr2", "mp3",  "flac", "ogg", "mp4",
                                      "m4a", "heic", "pdf", "docx", "odt",  "eml"};
  if (size == 0) return 0;
  const char* type = types[data[0] % std::size(types)];
  memory_reader_c file(QByteArray(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1)));
  const content_meta_s meta = read_content_meta(type, file);
  const QString name = content_name(meta);
  if (name.size() > max_name_length || name.contains(u'/') || name.startsWith(u'.')) std::abort();
  return 0;
}
