// The read policy for failing disks: a failed read is tried again sector by sector, once; what
// still fails reads as zeros and goes into the file's unreadable map.
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/device.h"
#include "platform/device_user.h"

namespace platform {

namespace {

// Failures in a row before the policy stops reading every sector of a run.
constexpr uint32_t run_before_skip = 16;
// The first stretch passed over, and the largest: each skip that lands in the run again doubles.
constexpr uint64_t first_skip = 64 * 1024;
constexpr uint64_t largest_skip = 256ull * 1024 * 1024;

// Errors of the medium, as opposed to a device that went away or a refused request.
bool media_error(int error) {
  return error == EIO || error == ENODATA || error == EBADMSG || error == EILSEQ || error == ETIMEDOUT ||
         error == EREMOTEIO;
}

}  // namespace

int device::fault_of(uint64_t absolute, size_t length) const {
  const uint64_t end = absolute + length;
  if (end > faults_.gone_from) return ENODEV;
  const auto& failing = faults_.failing;
  auto it = std::upper_bound(failing.begin(), failing.end(), end,
                             [](uint64_t at, const device_faults_s::range_s& r) { return at <= r.begin; });
  while (it != failing.begin()) {
    --it;
    if (it->end > absolute) return it->error;
  }
  return 0;
}

int64_t device::read(uint64_t offset, void* buffer, size_t length) {
  const device_user use(user_, user_depth_);
  if (!policy_) return read_raw(offset, buffer, length);
  if (offset >= length_) return 0;
  if (length > length_ - offset) length = static_cast<size_t>(length_ - offset);
  if (!unreadable_->overlaps(offset_ + offset, length)) {
    const int64_t n = read_raw(offset, buffer, length);
    if (n >= 0 || !media_error(errno)) return n;
  }
  return read_sectors_apart(offset, static_cast<char*>(buffer), length);
}

std::vector<unreadable_range_s> device::unreadable() const { return unreadable_->within(offset_, length_); }

int64_t device::read_sectors_apart(uint64_t offset, char* out, size_t length) {
  const uint64_t unit = sector_size_ ? sector_size_ : 512;
  const uint64_t window_end = offset_ + length_;
  size_t done = 0;
  while (done < length) {
    const uint64_t at = offset_ + offset + done;
    uint64_t dead_end = 0;
    if (unreadable_->known(at, &dead_end)) {  // found dead before (or skipped): not read again
      const size_t part = static_cast<size_t>(std::min<uint64_t>(length - done, dead_end - at));
      std::memset(out + done, 0, part);
      zero_filled_bytes() += part;
      done += part;
      continue;
    }
    const size_t part = static_cast<size_t>(std::min<uint64_t>(length - done, unit - at % unit));
    const int64_t n = read_raw(offset + done, out + done, part);
    if (n == static_cast<int64_t>(part)) {
      failing_run_ = 0;
      skip_ = first_skip;
      done += part;
      continue;
    }
    if (n >= 0) return static_cast<int64_t>(done) + n;  // the file ended
    const int error = errno;
    if (!media_error(error)) return -1;
    std::memset(out + done, 0, part);
    zero_filled_bytes() += part;
    unreadable_->add(at, part, error);
    done += part;
    if (++failing_run_ < run_before_skip) continue;
    // A dead area: pass over a stretch without reading it, twice as long each time the sector
    // after a skip fails too, so hours of retries on a dead region become a few reads.
    if (skip_ == 0) skip_ = first_skip;
    const uint64_t from = at + part, to = std::min(window_end, from + skip_);
    if (to > from) unreadable_->add(from, to - from, error);
    skip_ = std::min(skip_ * 2, largest_skip);
    failing_run_ = run_before_skip - 1;
  }
  return static_cast<int64_t>(done);
}

}  // namespace platform
