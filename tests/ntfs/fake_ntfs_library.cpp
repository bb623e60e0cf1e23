/*
 * Scripted fake of the NTFS library's scan and recovery calls: a test fills the global fake_ntfs
 * with records, conditions, results and a hook, and the engine's calls leave counters, names and
 * recovered record numbers there to check. Start-up resets a shared cursor, each next call hands
 * out one record and advances it, and the condition call reports on the record last handed out, so
 * the calls must come in that order.
 */
#include "fake_ntfs_library.h"

#include <unistd.h>

#include <cstring>
#include <fstream>

fake_ntfs_library_s fake_ntfs;

namespace {
// Index of the next record to hand out, read by ntfs_scan_next and ntfs_scan_condition.
size_t position = 0;
}

ntfs_record_s fake_record(uint64_t number, uint64_t parent, uint32_t flags, const char* name, uint64_t size) {
  ntfs_record_s r{};
  r.number = number;
  r.parent = parent;
  r.flags = flags;
  r.size = size;
  // Stops at the name's end or after 259 bytes; each byte goes through unsigned char so bytes
  // above 127 are not sign-extended.
  for (size_t i = 0; name[i] && i < 259; ++i) r.name[i] = static_cast<unsigned char>(name[i]);
  return r;
}

extern "C" int ntfs_scan_startup(const char* name, ntfs_scan_context_s* context) {
  ++fake_ntfs.startups;
  fake_ntfs.last_name = name;
  // Records a start-up on a context that was never released.
  if (context->open) fake_ntfs.opened_while_open = true;
  // A failing start-up leaves the context closed and the cursor where it was.
  if (fake_ntfs.startup_result < 0) return fake_ntfs.startup_result;
  context->open = 1;
  context->total = static_cast<int64_t>(fake_ntfs.records.size());
  position = 0;
  return fake_ntfs.startup_result;
}

// Progress in all three counters: done = c + 8 * (a + b).
extern "C" int ntfs_scan_next(ntfs_scan_context_s* context, void* record) {
  if (position >= fake_ntfs.records.size()) return 0;
  // The hook runs before the record is copied, so a test can act on each index first.
  if (fake_ntfs.before_record) fake_ntfs.before_record(position);
  std::memcpy(record, &fake_ntfs.records[position], sizeof(ntfs_record_s));
  // After the twentieth record done is 20, so a and b are 1 and c is 4: 4 + 8 * (1 + 1) = 20.
  uint32_t done = static_cast<uint32_t>(++position);
  context->progress_a = done / 16;
  context->progress_b = done / 16;
  context->progress_c = done % 16;
  return 1;
}

extern "C" int ntfs_scan_condition(ntfs_scan_context_s*) {
  // position - 1 is the record last handed out; before the first one, or past the list, the answer
  // is unknown.
  return position > 0 && position <= fake_ntfs.conditions.size() ? fake_ntfs.conditions[position - 1]
                                                                 : ntfs_condition_unknown;
}

extern "C" int64_t ntfs_scan_first_byte(ntfs_scan_context_s*) { return -1; }

extern "C" void ntfs_scan_release(ntfs_scan_context_s* context) {
  ++fake_ntfs.releases;
  context->open = 0;
}

extern "C" int ntfs_recover_file(ntfs_scan_context_s*, uint64_t record, const char* destination,
                                 int32_t* result) {
  fake_ntfs.recovered.push_back(record);
  fake_ntfs.destination_existed = access(destination, F_OK) == 0;
  // Writes "data" whatever the result, after noting whether the file was already there.
  std::ofstream(destination) << "data";
  if (result) *result = fake_ntfs.recover_result;
  return fake_ntfs.recover_result;
}

// The engine writes through an open file: "data", or nothing when the result is a failure.
extern "C" int ntfs_recover_fd_watched(ntfs_scan_context_s*, uint64_t record, int fd, ntfs_write_watch_fn,
                                       void*, int32_t* result) {
  fake_ntfs.recovered.push_back(record);
  // A nonzero end offset means the file already held data; the offset stays at the end, so "data"
  // goes after it.
  fake_ntfs.destination_existed = lseek(fd, 0, SEEK_END) > 0;
  if (fake_ntfs.recover_result == 0 && write(fd, "data", 4) != 4) return -1;
  if (result) *result = fake_ntfs.recover_result;
  return fake_ntfs.recover_result;
}
