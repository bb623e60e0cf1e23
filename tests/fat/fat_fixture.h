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
// Runs a command through the shell; its exit code, -1 when it could not run.
int run_shell(const QString& command, QString* output = nullptr);

// An image file read as drive 0; every sector read is logged.
class image_source_c : public fat_sector_source_i {
 public:
  explicit image_source_c(const QString& path);
  ~image_source_c() override;
  bool ok() const { return fd_ >= 0; }
  uint8_t refresh(uint8_t drive) override { return drive == 0 && fd_ >= 0 ? 0 : 0x01; }
  int read(uint8_t drive, void* destination, uint32_t first_sector, uint8_t count) override;

  std::vector<uint32_t> sectors_read;  // first sector of each request

 private:
  int fd_ = -1;
};

// Readable QStrings in test failure messages.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
