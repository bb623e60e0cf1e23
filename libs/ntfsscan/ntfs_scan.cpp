// The C interface over ntfs_session_c.
#include "ntfsscan/ntfs_scan.h"

#include <cstddef>
#include <cstring>
#include <new>

#include "ntfs_session.h"

// These pin the layout of the C structures shared with callers; changing a field's size or place
// breaks every compiled caller.
static_assert(sizeof(ntfs_scan_context_s) == 8248);
static_assert(offsetof(ntfs_scan_context_s, total) == 8);
static_assert(offsetof(ntfs_scan_context_s, progress_a) == 0x2020);
static_assert(offsetof(ntfs_scan_context_s, progress_c) == 0x2028);
static_assert(sizeof(ntfs_record_s) == 576);
static_assert(offsetof(ntfs_record_s, created) == 24 && offsetof(ntfs_record_s, modified) == 40);
static_assert(offsetof(ntfs_record_s, flags) == 48 && offsetof(ntfs_record_s, name) == 56);

namespace {

// Null for a null or unopened context, so each entry point below returns early for those.
ntfs_session_c* session_of(ntfs_scan_context_s* context) {
  return context && context->open ? static_cast<ntfs_session_c*>(context->session) : nullptr;
}

}  // namespace

extern "C" int ntfs_scan_startup(const char* name, ntfs_scan_context_s* context) {
  if (!context) return ntfs_error_device;
  // A context that is already open keeps its session; starting again would lose it.
  if (context->open) return ntfs_error_in_use;
  if (!name) return ntfs_error_device;
  auto* session = new (std::nothrow) ntfs_session_c(name);
  // nothrow keeps an allocation failure from throwing across the C boundary, and it is reported as
  // a helper error.
  if (!session) return ntfs_error_helper;
  int rc = session->start();
  // A failed start leaves the context untouched, still closed.
  if (rc != 0) {
    delete session;
    return rc;
  }
  context->session = session;
  context->total = static_cast<int64_t>(session->total());
  context->progress_a = context->progress_b = context->progress_c = 0;
  context->failed = 0;
  context->open = 1;
  return 0;
}

extern "C" int ntfs_scan_next(ntfs_scan_context_s* context, void* record) {
  ntfs_session_c* session = session_of(context);
  if (!session || !record) return 0;
  ntfs_record_s next;
  bool found = session->next(next);
  // Progress is updated even when no record comes back, and is truncated to 32 bits.
  context->progress_c = static_cast<uint32_t>(session->examined());
  if (!found) {
    // Lets the caller tell a finished listing from one that failed.
    context->failed = session->listing_failed() ? 1 : 0;
    return 0;
  }
  // Copies the whole 576-byte ntfs_record_s, so the caller's buffer must hold that many bytes.
  std::memcpy(record, &next, sizeof next);
  return 1;
}

extern "C" int ntfs_scan_condition(ntfs_scan_context_s* context) {
  ntfs_session_c* session = session_of(context);
  return session ? session->last_condition() : ntfs_condition_unknown;
}

extern "C" int64_t ntfs_scan_first_byte(ntfs_scan_context_s* context) {
  ntfs_session_c* session = session_of(context);
  return session ? session->last_first_byte() : -1;
}

extern "C" void ntfs_scan_release(ntfs_scan_context_s* context) {
  ntfs_session_c* session = session_of(context);
  // Deleting null does nothing, so releasing a closed or null context is harmless.
  delete session;
  if (context) {
    context->session = nullptr;
    context->open = 0;
  }
}

extern "C" int ntfs_recover_file(ntfs_scan_context_s* context, uint64_t record, const char* destination,
                                 int32_t* result) {
  ntfs_session_c* session = session_of(context);
  if (!session || !destination) {
    if (result) *result = ntfs_error_device;
    return -1;
  }
  return session->recover(record, destination, result);
}

extern "C" int ntfs_recover_fd(ntfs_scan_context_s* context, uint64_t record, int fd, int32_t* result) {
  return ntfs_recover_fd_watched(context, record, fd, nullptr, nullptr, result);
}

extern "C" int ntfs_recover_fd_watched(ntfs_scan_context_s* context, uint64_t record, int fd,
                                       ntfs_write_watch_fn watch, void* user, int32_t* result) {
  ntfs_session_c* session = session_of(context);
  if (!session || fd < 0) {
    if (result) *result = ntfs_error_device;
    return -1;
  }
  // With no watch set, the lambda returns true for every byte count; otherwise the watch's answer
  // is handed back to recover.
  return session->recover(record, fd, result,
                          [watch, user](uint64_t bytes) { return !watch || watch(user, bytes); });
}
