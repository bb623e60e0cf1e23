/*
 * Lists the master file table records of one volume and writes single files out, by talking to a
 * helper process through link_. start opens the device, starts the helper and waits for its ready
 * message, which gives the range of record numbers. next hands out records from batch_; when
 * batch_ runs out, fetch_batch gets a new one and at once asks for the following one, so the
 * helper lists ahead. receive takes in unreadable-sector and damaged-byte reports before any other
 * message reaches a caller. start, next and the descriptor recover hold mutex_, so only one of
 * them talks to the helper at a time.
 */
#include "ntfs_session.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "ntfs_log.h"
#include "platform/device.h"
#include "platform/device_name.h"
#include "platform/output_dir.h"
#include "platform/unreadable_map.h"

using namespace ntfs_protocol;

namespace {

// take_record clears every other flag bit, so callers only ever see these three.
constexpr uint32_t known_flags = ntfs_record_directory | ntfs_record_file | ntfs_record_deleted;

}  // namespace

int ntfs_session_c::start() {
  std::lock_guard lock(mutex_);
  std::string error;
  auto dev = platform::device::open(name_, platform::open_mode::read_only, &error);
  if (!dev) return ntfs_error_device;
  path_ = dev->path();
  offset_ = dev->base_offset();
  length_ = dev->size();
  if (!link_.start(path_, offset_, length_)) return ntfs_error_helper;
  header_s header{};
  std::vector<char> payload;
  if (!receive(header, payload, sizeof(ready_s)) || header.type != msg_ready ||
      payload.size() != sizeof(ready_s)) {
    link_.stop();
    return ntfs_error_no_answer;
  }
  ready_s ready;
  std::memcpy(&ready, payload.data(), sizeof ready);
  // A negative status is passed back unchanged; a positive status, or a range whose end lies
  // before its first record, becomes ntfs_error_not_ntfs. An equal end and first is accepted and
  // gives a total of zero.
  if (ready.status != 0 || ready.end < ready.first) {
    link_.stop();
    return ready.status < 0 ? ready.status : ntfs_error_not_ntfs;
  }
  first_ = position_ = ready.first;
  end_ = ready.end;
  return 0;
}

bool ntfs_session_c::receive(header_s& header, std::vector<char>& payload, uint32_t max_payload) {
  for (;;) {
    // Unreadable and damaged reports of the right size are consumed and the loop reads on. A
    // report of the wrong size falls through to the last branch and is returned like any other
    // message. The limit passed on is never below max_data, so a small expected answer still
    // leaves room for these reports.
    if (!link_.receive(header, payload, std::max(max_payload, max_data))) return false;
    if (header.type == msg_unreadable && payload.size() % sizeof(unreadable_s) == 0) {
      // Kept where every device on this file looks, so the volume's ranges can be reported.
      auto map = platform::unreadable_map_for(path_);
      for (size_t at = 0; at < payload.size(); at += sizeof(unreadable_s)) {
        unreadable_s r;
        std::memcpy(&r, payload.data() + at, sizeof r);
        // Ranges are relative to the volume. One starting past length_ or running beyond it is
        // dropped; comparing against length_ - start avoids overflowing start + length. Kept
        // ranges are shifted by offset_ into device bytes.
        if (r.start < length_ && r.length <= length_ - r.start)
          map->add(offset_ + r.start, r.length, r.error);
      }
    } else if (header.type == msg_damaged && payload.size() == sizeof(uint64_t)) {
      uint64_t damaged = 0;
      std::memcpy(&damaged, payload.data(), sizeof damaged);
      platform::zero_filled_bytes() += damaged;
    } else {
      return true;
    }
  }
}

// The library's device names ("/dev/hdb1") are its own; the user knows the disk or image file.
std::string ntfs_session_c::shown_name() const {
  platform::device_location_s where;
  // A name that does not resolve is shown as it is. A partition number of 0 or less shows the bare
  // path; path "disk.img" with partition 2 shows "disk.img (partition 2)".
  if (!platform::locate_device(name_, &where)) return name_;
  return where.partition > 0 ? where.path + " (partition " + std::to_string(where.partition) + ")"
                             : where.path;
}

void ntfs_session_c::helper_failed(const char* during) {
  ntfs_log_line(__FILE_NAME__, __LINE__,
                "NTFS helper on " + shown_name() + " failed " + during + ": " + link_.failure());
}

void ntfs_session_c::batch_s::clear() {
  records.clear();
  names.clear();
  name_ends.clear();
}

bool ntfs_session_c::take_record(const std::vector<char>& payload, batch_s& into) {
  // The payload is a record_s followed by 16-bit name units: sizeof(record_s) + 10 bytes gives 5
  // units, and an odd remainder is rejected.
  if (payload.size() < sizeof(record_s) || (payload.size() - sizeof(record_s)) % 2 != 0) return false;
  const size_t units = (payload.size() - sizeof(record_s)) / 2;
  if (units > max_name_units) return false;
  record_s record;
  std::memcpy(&record, payload.data(), sizeof record);
  // Record numbers must rise strictly within a batch and stay within what was asked for. A false
  // return here makes receive_batch abandon the link.
  const uint64_t floor = into.records.empty() ? position_ : into.records.back().number + 1;
  if (record.number < floor || record.number >= requested_end_) return false;
  const size_t at = into.names.size();
  into.names.resize(at + units);
  std::memcpy(into.names.data() + at, payload.data() + sizeof record, 2 * units);
  // Kept names carry no terminator, because name_ends marks where each one ends. The resize undoes
  // the append.
  if (std::find(into.names.begin() + static_cast<ptrdiff_t>(at), into.names.end(), 0) != into.names.end()) {
    into.names.resize(at);
    return false;  // a name ends at its last unit
  }
  record.flags &= known_flags;
  const bool directory = record.flags & ntfs_record_directory, file = record.flags & ntfs_record_file;
  // A record with neither kind or both kinds is skipped but returns true, so the batch goes on.
  if (directory == file) {  // exactly one kind, else dropped
    into.names.resize(at);
    return true;
  }
  // A condition belongs to deleted files, a first byte to files.
  if (!(file && (record.flags & ntfs_record_deleted)) || record.condition > ntfs_condition_overwritten)
    record.condition = ntfs_condition_unknown;
  // A first byte is kept only for files, and only when it lies in [0, 2^62).
  if (!file || record.first_byte < 0 || static_cast<uint64_t>(record.first_byte) >= (uint64_t{1} << 62))
    record.first_byte = -1;
  into.records.push_back(record);
  into.name_ends.push_back(static_cast<uint32_t>(into.names.size()));
  return true;
}

bool ntfs_session_c::request_batch() {
  // Only one request is ever outstanding; a call while one is pending changes nothing.
  if (requested_) return true;
  if (scan_over_ || position_ >= end_) return false;
  // The count is batch_records or the records left, whichever is smaller.
  const range_s range{position_, std::min(batch_records, end_ - position_)};
  if (!link_.send(msg_scan, &range, sizeof range)) {
    helper_failed("while listing records");
    scan_over_ = listing_failed_ = true;
    return false;
  }
  requested_ = true;
  // take_record bounds records by requested_end_, and the helper's end marker must name this exact
  // value.
  requested_end_ = range.first + range.count;
  return true;
}

bool ntfs_session_c::receive_batch(batch_s& into) {
  // Cleared before anything else, so that every exit, failure included, leaves no request pending.
  requested_ = false;
  header_s header{};
  std::vector<char> payload;
  for (;;) {
    if (!receive(header, payload, sizeof(record_s) + 2 * max_name_units)) break;
    if (header.type == msg_record && take_record(payload, into)) continue;
    uint64_t next = 0;
    if (header.type == msg_batch_end && payload.size() == sizeof next) {
      std::memcpy(&next, payload.data(), sizeof next);
      // position_ moves past the whole range, even when some records in it were dropped.
      if (next == requested_end_) {
        position_ = requested_end_;
        return true;
      }
    }
    link_.abandon("helper sent a malformed record list");
    break;
  }
  helper_failed("while listing records");
  // scan_over_ stops further requests; listing_failed_ tells the caller that the end came from a
  // fault.
  scan_over_ = listing_failed_ = true;
  return false;
}

bool ntfs_session_c::fetch_batch() {
  batch_pos_ = 0;
  // A batch that recover took in ahead is used before anything new is asked for.
  if (ahead_ready_) {
    std::swap(batch_, ahead_);
    ahead_ready_ = false;
  } else {
    batch_.clear();
    if (!request_batch()) return false;
    // What came before a fault stays; the scan ends there.
    if (!receive_batch(batch_)) return batch_.size() > 0;
  }
  // The result is not checked: a failed send sets scan_over_, and the next fetch sees that.
  request_batch();
  return true;
}

bool ntfs_session_c::next(ntfs_record_s& record) {
  std::lock_guard lock(mutex_);
  // The loop continues because a batch can be empty when all its records were dropped. examined_
  // moves to position_ first, so progress still passes over ranges that were skipped.
  while (batch_pos_ >= batch_.size()) {
    examined_ = position_ - first_;
    if (!fetch_batch()) return false;
  }
  const record_s& r = batch_.records[batch_pos_];
  // With name_ends {5, 9}, the second record's name runs over units 5 to 8, which is 4 units.
  const uint32_t name_start = batch_pos_ == 0 ? 0 : batch_.name_ends[batch_pos_ - 1];
  const uint32_t units = batch_.name_ends[batch_pos_] - name_start;
  ++batch_pos_;
  record.number = r.number;
  record.parent = r.parent;
  record.size = r.size;
  record.created = r.created;
  record.changed = r.changed;
  record.modified = r.modified;
  record.flags = r.flags;
  record.sequence = r.sequence;
  std::memcpy(record.name, batch_.names.data() + name_start, 2 * units);
  // The rest of name is zeroed, and that zero terminates the copied units.
  std::memset(record.name + units, 0, sizeof record.name - 2 * units);
  last_condition_ = static_cast<int>(r.condition);
  last_first_byte_ = r.first_byte;
  // examined_ counts up to and including this record.
  examined_ = r.number - first_ + 1;
  return true;
}

bool ntfs_session_c::restart() {
  // A running helper is reused. Only a stopped one is started again, and it must answer ready with
  // status 0; first_ and end_ are not changed.
  if (link_.running()) return true;
  if (!link_.start(path_, offset_, length_)) return false;
  header_s header{};
  std::vector<char> payload;
  if (receive(header, payload, sizeof(ready_s)) && header.type == msg_ready &&
      payload.size() == sizeof(ready_s)) {
    ready_s ready;
    std::memcpy(&ready, payload.data(), sizeof ready);
    if (ready.status == 0) return true;
  }
  link_.stop();
  return false;
}

int ntfs_session_c::recover(uint64_t number, const char* destination, int32_t* result) {
  const int fd = open(destination, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    if (result) *result = errno;
    return -1;
  }
  int rc = recover(number, fd, result);
  // A failed close turns success into failure and reports close's errno. On any failure the
  // destination is removed, so no partial file is left behind.
  if (close(fd) != 0 && rc == 0) {
    if (result) *result = errno;
    rc = -1;
  }
  if (rc != 0) unlink(destination);
  return rc;
}

int ntfs_session_c::recover(uint64_t number, int fd, int32_t* result,
                            const std::function<bool(uint64_t)>& go_on) {
  std::lock_guard lock(mutex_);
  // A batch asked for ahead is taken in first: the helper answers requests in order.
  if (requested_) {
    ahead_.clear();
    // The result is not checked: on failure scan_over_ is set, and the part already received is
    // still served by next.
    receive_batch(ahead_);
    ahead_ready_ = true;
  }
  auto fail = [&](int32_t why) {
    if (result) *result = why;
    return -1;
  };
  // The range check comes only after the pending batch was taken in, so the helper's answers stay
  // in order.
  if (number < first_ || number >= end_) return fail(ENOENT);
  // Between batches the helper is idle, so a write may come at any point of a listing.
  if (!restart()) {
    helper_failed("to start for a file write");
    return fail(ntfs_error_helper);
  }
  bool written = link_.send(msg_read, &number, sizeof number);
  int32_t status = written ? 0 : ntfs_error_no_answer;
  header_s header{};
  std::vector<char> payload;
  while (written) {
    if (!receive(header, payload, max_data)) {
      status = ntfs_error_no_answer;
      break;
    }
    if (header.type == msg_data && !payload.empty()) {
      // A full disk must not desynchronise the helper: keep reading to the end marker.
      if (status == 0) status = platform::write_all(fd, payload.data(), payload.size());
      // go_on is only asked while writing succeeds. Stopping the helper is needed because it would
      // otherwise keep sending the rest of the file.
      if (status == 0 && !go_on(payload.size())) {
        link_.stop();
        status = ntfs_error_cancelled;
        break;
      }
      continue;
    }
    if (header.type == msg_data_end && payload.size() == sizeof(int32_t)) {
      int32_t sent = 0;
      std::memcpy(&sent, payload.data(), sizeof sent);
      // The end marker's non-zero value becomes ntfs_error_source, unless a write failure was
      // recorded first.
      if (status == 0 && sent != 0) status = ntfs_error_source;
      break;
    }
    link_.abandon("helper sent a malformed file");
    status = ntfs_error_no_answer;
    break;
  }
  // Only link failures are logged; source errors, write errors and cancellation are returned
  // without a log line.
  if (status == ntfs_error_no_answer)
    helper_failed(("while writing record " + std::to_string(number)).c_str());
  if (status != 0) return fail(status);
  if (result) *result = 0;
  return 0;
}
