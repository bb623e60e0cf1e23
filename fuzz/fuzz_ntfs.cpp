// Feeds an input as an NTFS image through the NTFS library: start-up, every record, and the first
// few deleted files written out. The helper may fail on the input; the library must not.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ntfs_helper_link.h"
#include "ntfsscan/ntfs_scan.h"
#include "scratch_dir.h"

namespace {

// The harness's scratch folder (removed at exit), with helper faults logged into it rather than
// into the user's state folder.
std::string scratch_dir() {
  static const std::string dir = [] {
    std::string made = fuzz::scratch_dir();
    setenv("XDG_STATE_HOME", made.c_str(), 1);
    ntfs_helper_link_c::set_time_limit(10000);
    return made;
  }();
  return dir;
}

bool write_input(const std::string& path, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;  // no pointer at all for empty input
  return std::fclose(f) == 0 && ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string dir = scratch_dir();
  const std::string image = dir + "/input.img", out = dir + "/out";
  if (!write_input(image, data, size)) return 0;
  ntfs_scan_context_s context{};
  if (ntfs_scan_startup(image.c_str(), &context) == 0) {
    ntfs_record_s record;
    int written = 0;
    while (ntfs_scan_next(&context, &record)) {
      if (record.name[259] != 0 || record.number >= static_cast<uint64_t>(context.total)) std::abort();
      if ((record.flags & ntfs_record_deleted) && (record.flags & ntfs_record_file) && written++ < 4)
        ntfs_recover_file(&context, record.number, out.c_str(), nullptr);
    }
    ntfs_scan_release(&context);
  }
  unlink(out.c_str());
  unlink(image.c_str());
  return 0;
}
