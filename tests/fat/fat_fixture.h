#pragma once
#include <QString>
#include <cstdint>
#include <ostream>
#include <vector>

#include "engines/fat/fat_sector_source_i.h"
#include "fixture_script.h"

// A fixture script's images in a temporary folder of their own, made once per test process:
// `dir` holds them once `run` says they were made.
struct script_fixture_s {
  QString dir;
  fixture_run_s run;
};
// tests/fixtures/make_fat_images.sh's images.
const script_fixture_s& fat_fixture();
inline QString fat_fixture_dir() { return fat_fixture().dir; }
// tests/fixtures/make_fat_long_names.sh's images.
const script_fixture_s& fat_long_names_fixture();
// tests/fixtures/make_fat_far_partition.sh's disk: a FAT32 partition 2.5 TiB into a sparse image.
const script_fixture_s& fat_far_partition_fixture();
// Runs a command through the shell; its exit code, -1 when it could not run.
int run_shell(const QString& command, QString* output = nullptr);

// An image file as a sector source; every read is logged.
class image_source_c : public fat_sector_source_i {
 public:
  explicit image_source_c(const QString& path);
  ~image_source_c() override;
  bool ok() const { return fd_ >= 0; }
  bool ready() override { return fd_ >= 0; }
  int read(void* destination, uint64_t first_sector, uint32_t count) override;

  std::vector<uint64_t> sectors_read;  // first sector of each request

 private:
  int fd_ = -1;
};

// Readable QStrings in test failure messages.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
