#include "platform/fs_probe.h"

#include <blkid/blkid.h>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

std::string value(blkid_probe probe, const char* name) {
  const char* text = nullptr;
  return blkid_probe_lookup_value(probe, name, &text, nullptr) == 0 && text ? text : "";
}

}  // namespace

bool probe_file_system(const std::string& path, uint64_t offset, uint64_t length, fs_probe_s* result) {
  *result = {};
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  blkid_probe probe = blkid_new_probe();
  bool ok = probe && blkid_probe_set_device(probe, fd, static_cast<blkid_loff_t>(offset),
                                            static_cast<blkid_loff_t>(length)) == 0;
  if (ok) {
    blkid_probe_enable_superblocks(probe, 1);
    blkid_probe_set_superblocks_flags(probe, BLKID_SUBLKS_TYPE | BLKID_SUBLKS_VERSION | BLKID_SUBLKS_LABEL);
    blkid_probe_enable_partitions(probe, 0);
    if (blkid_do_safeprobe(probe) == 0) {
      result->type = value(probe, "TYPE");
      result->version = value(probe, "VERSION");
      result->label = value(probe, "LABEL");
    }
  }
  if (probe) blkid_free_probe(probe);
  close(fd);
  return ok;
}

}  // namespace platform
