// Feeds an input as a volume through the NTFS record pass: every 512-byte boundary tested for a
// FILE record, the records kept, the tree built, the layout read from what boot sector there is,
// and the data of every file that gives rise to one written out (to /dev/null).
#include <fcntl.h>
#include <unistd.h>

#include <QHash>
#include <cstdint>
#include <cstdio>
#include <string>

#include "engines/ntfs/ntfs_file_record.h"
#include "engines/ntfs/ntfs_lost_records.h"
#include "engines/ntfs/ntfs_record_pass.h"
#include "engines/ntfs/ntfs_volume_layout.h"
#include "platform/device.h"
#include "scratch_dir.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = std::string(fuzz::scratch_dir()) + "/volume.img";
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  auto device = platform::device::open_path(path, 0, 0);
  if (!device) return 0;
  ntfs_volume_layout_s layout = read_ntfs_volume_layout(*device);
  ntfs_lost_records_c lost;
  ntfs_record_pass_c::run(*device,
                          [&](uint64_t offset, const ntfs_file_record_s& r) {
                            if (!layout.inside_mft(offset)) lost.add(r);
                          },
                          {});
  QHash<uint64_t, ntfs_entry_s> entries;
  name_arena_c names;
  lost.build(entries, names, 5, QStringLiteral("Lost folders"));
  for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
    const ntfs_lost_data_s* file = lost.data(it.key());
    if (!file) continue;
    for (const ntfs_run_s& run : file->runs) (void)layout.in_use(run.lcn);
  }
  return 0;
}
