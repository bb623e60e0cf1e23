#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ntfsscan/ntfs_scan.h"

// A scripted stand-in for the NTFS library, linked into the engine tests in its place (the static
// library's own definitions are then never pulled in).
struct fake_ntfs_library_s {
  int startup_result = 0;
  std::vector<ntfs_record_s> records;
  std::vector<int> conditions;                // ntfs_condition_e by index into records; unknown past its end
  std::function<void(size_t)> before_record;  // called with each index before it is returned
  int startups = 0;
  int releases = 0;
  bool opened_while_open = false;  // a start-up came while the context was still open
  std::string last_name;
  std::vector<uint64_t> recovered;
  bool destination_existed = false;
  int recover_result = 0;
};

extern fake_ntfs_library_s fake_ntfs;

ntfs_record_s fake_record(uint64_t number, uint64_t parent, uint32_t flags, const char* name,
                          uint64_t size = 0);
