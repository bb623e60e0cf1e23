#pragma once
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>

// Checks an E01 image against what it stores to be checked by: its whole disk is read, each chunk
// against its own checksum, and the whole against the stored MD5 and SHA-1.
struct image_check_s {
  QString failure;  // set when it could not be checked at all (not an E01, a read failed, stopped)
  QString stored_md5, computed_md5, stored_sha1, computed_sha1;  // lowercase hex; stored empty = none
  uint32_t chunk_errors = 0;                                     // chunks whose checksum failed
  uint64_t size = 0;                                             // bytes of the disk read

  bool md5_matches() const { return !stored_md5.isEmpty() && stored_md5 == computed_md5; }
  bool sha1_matches() const { return !stored_sha1.isEmpty() && stored_sha1 == computed_sha1; }
  // Everything stored agrees with what was read.
  bool sound() const;
};

// `progress` gets bytes done and the total now and then; `stop` ends the check early (a failure).
image_check_s check_image(const QString& path, const std::function<void(uint64_t, uint64_t)>& progress = {},
                          const std::atomic<bool>* stop = nullptr);
