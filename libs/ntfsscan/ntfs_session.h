#pragma once
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "ntfs_helper_link.h"
#include "ntfsscan/ntfs_scan.h"

// One open scan context: the device it reads, the helper that reads it, and the records of the
// batch in hand. Records come in batches of consecutive record numbers; file writes go through the
// same helper, which is started again when an earlier one failed.
class ntfs_session_c {
 public:
  explicit ntfs_session_c(std::string name) : name_(std::move(name)) {}

  // 0, or an ntfs_startup_error_e.
  int start();
  uint64_t total() const { return end_ - first_; }
  uint64_t examined() const { return examined_; }
  // Whether the listing ended because the helper failed, before the end of the table.
  bool listing_failed() const { return listing_failed_; }
  // The next record, false at the end of the table or when the helper failed.
  bool next(ntfs_record_s& record);
  // The ntfs_condition_e of the record next() returned last.
  int last_condition() const { return last_condition_; }
  int64_t last_first_byte() const { return last_first_byte_; }
  // 0 written; else non-zero, with errno or a library code in *result.
  int recover(uint64_t number, const char* destination, int32_t* result);
  // The same into an open file the caller closes (and removes when this fails). `go_on` is told
  // each block written; false stops the write (ntfs_error_cancelled) and ends the helper, which
  // would otherwise go on sending the rest of the file.
  int recover(
      uint64_t number, int fd, int32_t* result,
      const std::function<bool(uint64_t)>& go_on = [](uint64_t) { return true; });

 private:
  // Records of consecutive numbers as the helper listed them, their names one after another.
  struct batch_s {
    std::vector<ntfs_protocol::record_s> records;
    std::vector<uint16_t> names;
    std::vector<uint32_t> name_ends;  // per record: one past its name in `names`
    size_t size() const { return records.size(); }
    void clear();
  };

  // The helper's next message, after taking in what it says about unreadable sectors.
  bool receive(ntfs_protocol::header_s& header, std::vector<char>& payload, uint32_t max_payload);
  bool fetch_batch();
  // Asks for the batch at position_; false at the end of the table or when the helper failed.
  bool request_batch();
  // Takes the batch asked for into `into`; false when the helper failed (what came before stays).
  bool receive_batch(batch_s& into);
  bool take_record(const std::vector<char>& payload, batch_s& into);
  bool restart();
  std::string shown_name() const;
  void helper_failed(const char* during);

  std::mutex mutex_;  // one call at a time talks to the helper
  std::string name_;
  std::string path_;
  uint64_t offset_ = 0;
  uint64_t length_ = 0;
  ntfs_helper_link_c link_;
  uint64_t first_ = 0;
  uint64_t end_ = 0;
  uint64_t position_ = 0;  // where the next batch starts
  uint64_t examined_ = 0;
  bool scan_over_ = false;
  bool listing_failed_ = false;
  // The next batch is asked for as soon as one arrives, so the helper lists it while the caller
  // takes this one; a file write first takes it in (`ahead_`), as the helper answers in order.
  bool requested_ = false;
  uint64_t requested_end_ = 0;
  batch_s batch_;
  batch_s ahead_;
  bool ahead_ready_ = false;
  size_t batch_pos_ = 0;
  int last_condition_ = ntfs_condition_unknown;
  int64_t last_first_byte_ = -1;
};
