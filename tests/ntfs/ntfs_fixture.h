#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "ntfsscan/ntfs_scan.h"

// What tests/fixtures/make_ntfs_image.sh made: the image, and per path what it holds.
struct ntfs_fixture_entry_s {
  bool deleted = false;
  bool directory = false;
  uint64_t size = 0;
  int64_t modified = 0;
  int64_t created = 0;
  std::string path;  // from the root, '/'-separated
};

struct ntfs_fixture_s {
  std::string dir;  // holds ntfs.img, manifest.tsv and expected/
  std::string image;
  std::vector<ntfs_fixture_entry_s> entries;
};

// The fixture the CTest set-up made; false (and a reason) when it could not be made here.
bool load_ntfs_fixture(ntfs_fixture_s& fixture, std::string& reason);

// A record's path from the root ('/'-separated) through the parents in `records`; empty when the
// chain breaks or loops.
std::string ntfs_record_path(const std::map<uint64_t, ntfs_record_s>& records, uint64_t number);

// Every record a scan of `name` returns, keyed by number; false when the start-up fails.
bool scan_all(const std::string& name, std::map<uint64_t, ntfs_record_s>& records, int* startup = nullptr);

std::string utf8_name(const ntfs_record_s& record);
std::string read_file(const std::string& path);

// A fresh temporary folder, removed with the object.
class temp_folder_c {
 public:
  temp_folder_c();
  ~temp_folder_c();
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};
