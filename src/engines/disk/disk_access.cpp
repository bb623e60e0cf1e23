#include "engines/disk/disk_access.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

#include "engines/disk/disk_lock.h"
#include "engines/trace.h"
#include "platform/device.h"
#include "platform/device_name.h"
#include "platform/drive_facts.h"
#include "platform/drive_list.h"

namespace {

using namespace std::chrono_literals;

// The FAT layer numbers drives with a byte: every drive the drive list has up to 256, not the ten
// of a letter-per-drive scheme.
constexpr int max_drives = 256;
constexpr size_t buffer_bytes = 65536;

struct drive_entry_s {
  std::atomic<uint8_t> status{disk_not_ready};  // also read without the lock as a quick test
  uint16_t sector_size = 0;
  uint32_t sector_count = 0;
  std::string path;
  std::unique_ptr<platform::device> handle;
};

struct disk_table_s {
  std::timed_mutex lock;
  std::array<drive_entry_s, max_drives> drives;
  std::atomic<int> count{0};
  uint8_t* buffer = nullptr;    // page-aligned; every read lands here first
  int holds = 0;                // disk_table_hold_c objects alive; under the lock
  bool reopen_pending = false;  // a reopen asked for while held; under the lock
  std::thread poll;
  std::mutex poll_wait;
  std::condition_variable poll_wake;
  bool poll_stop = false;

  void stop_poll() {
    if (!poll.joinable()) return;
    {
      std::lock_guard<std::mutex> wait(poll_wait);
      poll_stop = true;
    }
    poll_wake.notify_all();
    poll.join();
  }
  // A program that never called disk_close_all still ends its poll thread before the lock goes.
  ~disk_table_s() {
    stop_poll();
    std::free(buffer);
  }
};

disk_table_s table;

// Is a medium there, and what geometry does it have? Opens the drive again when it has no handle
// (a card inserted since). Sets the status; true when the FAT layer can read the drive.
bool check_drive(drive_entry_s& d) {
  if (!d.handle) d.handle = platform::device::open_path(d.path, 0, 0);
  if (!d.handle || !d.handle->medium_present()) {
    d.status = disk_not_ready;
    return false;
  }
  int number = platform::find_drive(d.path);
  platform::drive_facts_s facts = platform::query_drive(number);
  if (!facts.known || !facts.ready) {
    d.status = disk_not_ready;
    return false;
  }
  d.sector_size = static_cast<uint16_t>(facts.bytes_per_sector);
  if (facts.bytes_per_sector != 512) return false;  // stays in the table, never mounted
  // The true sector count (not a geometry product, which rounds): 32 bits reach 2 TiB.
  uint64_t sectors = facts.size / 512;
  d.sector_count = sectors > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(sectors);
  d.status = facts.writable ? 0 : disk_write_protected;
  return true;
}

// Opens the drives of the drive list (the first 256). A drive that cannot be opened (no rights, no medium)
// keeps its number as a not-ready entry, so the drives after it, attached images among them, stay usable.
int open_drives() {
  std::vector<platform::drive_s> drives = platform::drives();
  int count = static_cast<int>(std::min<size_t>(drives.size(), max_drives));
  for (int n = 0; n < count; ++n) {
    drive_entry_s& d = table.drives[static_cast<size_t>(n)];
    d.path = drives[static_cast<size_t>(n)].path;
    d.handle.reset();
    d.status = disk_not_ready;
    if (check_drive(d)) {
      trace_printf("Disk# %u <== %s (%uMB, %u bytes * %u sectors)\n", n, d.path.c_str(),
                   static_cast<unsigned>(uint64_t{d.sector_size} * d.sector_count / 1048576), d.sector_size,
                   d.sector_count);
    } else {
      trace_printf("Disk# %u <== %s (Not Ready)\n", n, d.path.c_str());
    }
  }
  table.count = count;
  return count;
}

void close_drives() {
  for (drive_entry_s& d : table.drives) {
    d.handle.reset();
    d.status = disk_not_ready;
  }
  table.count = 0;
}

// Marks drives whose medium went away. Drive 0 (the system disk, as a rule) is never polled.
void poll_media() {
  std::unique_lock<std::mutex> wait(table.poll_wait);
  while (!table.poll_wake.wait_for(wait, 100ms, [] { return table.poll_stop; })) {
    for (int n = 1; n < table.count; ++n) {
      if (table.poll_wake.wait_for(wait, 1ms, [] { return table.poll_stop; })) return;
      drive_entry_s& d = table.drives[static_cast<size_t>(n)];
      if (!(d.status & disk_not_ready) && disk_lock().try_lock_for(100ms)) {
        if (d.handle && !d.handle->medium_present()) d.status |= disk_not_ready;
        disk_lock().unlock();
        if (table.poll_wake.wait_for(wait, 100ms, [] { return table.poll_stop; })) return;
      }
    }
  }
}

}  // namespace

std::timed_mutex& disk_lock() { return table.lock; }

int disk_open_all() {
  if (table.poll.joinable()) return disk_reopen_all();  // already open: keep the one poll thread
  if (!table.buffer) table.buffer = static_cast<uint8_t*>(std::aligned_alloc(4096, buffer_bytes));
  if (!table.buffer) return 0;
  int count;
  {
    std::lock_guard<std::timed_mutex> guard(disk_lock());
    count = open_drives();
  }
  table.poll_stop = false;
  table.poll = std::thread(poll_media);
  return count;
}

int disk_reopen_all() {
  std::lock_guard<std::timed_mutex> guard(disk_lock());
  if (table.holds > 0) {
    table.reopen_pending = true;
    return table.count;
  }
  close_drives();
  return open_drives();
}

disk_table_hold_c::disk_table_hold_c() {
  std::lock_guard<std::timed_mutex> guard(disk_lock());
  ++table.holds;
}

disk_table_hold_c::~disk_table_hold_c() {
  std::lock_guard<std::timed_mutex> guard(disk_lock());
  if (--table.holds > 0 || !table.reopen_pending) return;
  table.reopen_pending = false;
  if (table.count == 0) return;  // closed meanwhile (at exit)
  close_drives();
  open_drives();
}

std::string disk_drive_path(uint8_t drive) {
  std::lock_guard<std::timed_mutex> guard(disk_lock());
  return drive < table.count ? table.drives[drive].path : std::string();
}

void disk_close_all() {
  table.stop_poll();
  std::lock_guard<std::timed_mutex> guard(disk_lock());
  close_drives();
  std::free(table.buffer);
  table.buffer = nullptr;
}

// Reads and refreshes wait their turn however long another read takes (a failing sector can
// take the kernel tens of seconds): a busy drive is not a drive that is not ready.
uint8_t disk_refresh(uint8_t drive) {
  std::lock_guard<std::timed_mutex> guard(disk_lock());
  if (drive >= table.count) return disk_not_ready;
  drive_entry_s& d = table.drives[drive];
  check_drive(d);
  return d.status;
}

int disk_read_sectors(uint8_t drive, void* destination, uint32_t first_sector, uint8_t count) {
  if (drive >= table.count || (table.drives[drive].status & disk_not_ready)) return disk_read_unavailable;
  std::lock_guard<std::timed_mutex> guard(disk_lock());
  drive_entry_s& d = table.drives[drive];
  if (!d.handle || !table.buffer) return disk_read_unavailable;  // closed while we waited
  size_t bytes = size_t{count} * d.sector_size;
  uint64_t offset = uint64_t{first_sector} * d.sector_size;
  if (bytes > buffer_bytes) return disk_read_too_large;
  if (d.handle->read(offset, table.buffer, bytes) != static_cast<int64_t>(bytes)) return disk_read_failed;
  std::memcpy(destination, table.buffer, bytes);
  return disk_read_ok;
}

int disk_read_span(uint8_t drive, void* destination, uint32_t first_sector, uint32_t count) {
  if (drive >= table.count || (table.drives[drive].status & disk_not_ready)) return disk_read_unavailable;
  // A busy drive is waited for: another reader is no reason to call the drive unavailable.
  std::lock_guard<std::timed_mutex> guard(disk_lock());
  drive_entry_s& d = table.drives[drive];
  if (!d.handle) return disk_read_unavailable;  // closed while we waited
  const size_t bytes = size_t{count} * d.sector_size;
  const uint64_t offset = uint64_t{first_sector} * d.sector_size;
  return d.handle->read(offset, destination, bytes) == static_cast<int64_t>(bytes) ? disk_read_ok
                                                                                   : disk_read_failed;
}

uint64_t disk_copy_span(uint8_t drive, int out_fd, uint32_t first_sector, uint32_t count) {
  if (drive >= table.count || (table.drives[drive].status & disk_not_ready)) return 0;
  std::lock_guard<std::timed_mutex> guard(disk_lock());
  drive_entry_s& d = table.drives[drive];
  if (!d.handle) return 0;
  const int64_t n =
      d.handle->copy_to(uint64_t{first_sector} * d.sector_size, out_fd, size_t{count} * d.sector_size);
  return n > 0 ? static_cast<uint64_t>(n) : 0;
}

int locate_volume(const QString& device_name, int* disk_number, int* partition_number,
                  uint32_t* start_sector) {
  std::string name = device_name.toStdString();
  if (name.size() > 1 && (name.back() == '\\' || name.back() == '/')) name.pop_back();
  platform::device_location_s at;
  if (!platform::locate_device(name, &at) || at.drive < 0 || at.start_sector > 0xFFFFFFFFu) return -1;
  if (!platform::device::open(name)) return -1;  // as the volume itself must open
  *disk_number = at.drive;
  *partition_number = at.partition;
  *start_sector = static_cast<uint32_t>(at.start_sector);
  return 0;
}
