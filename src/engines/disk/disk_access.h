#pragma once
#include <QString>
#include <cstdint>
#include <string>

// Sector access to the drives of the drive table (disks, then attached images), for the FAT layer.
// Process-wide; one lock serialises every read. Filled in by the devices work; these are the
// operations and return codes the engines rely on.

enum disk_status_e : uint8_t { disk_not_ready = 0x01, disk_write_protected = 0x04 };

// disk_read_sectors return codes
enum disk_read_result_e {
  disk_read_ok = 0,
  disk_read_failed = 1,
  disk_read_unavailable = 3,
  disk_read_too_large = 4
};

int disk_open_all();  // opens the drive table and starts the media poll; number of drives
// Closes and reopens every drive; number of drives. While the table is held (a FAT scan or write
// reads by drive number) the reopen waits until the last hold ends, so a refresh of the volume
// list neither cuts a scan off nor hands it another drive under the same number.
int disk_reopen_all();
// Holds the drive table's drives and numbers for the life of the object.
class disk_table_hold_c {
 public:
  disk_table_hold_c();
  ~disk_table_hold_c();
  disk_table_hold_c(const disk_table_hold_c&) = delete;
  disk_table_hold_c& operator=(const disk_table_hold_c&) = delete;
};
// The path of a drive of the table; empty for a number past its end.
std::string disk_drive_path(uint8_t drive);
void disk_close_all();                // stops the poll thread and closes the drives (at exit)
uint8_t disk_refresh(uint8_t drive);  // status byte; 0x01 set = not usable
int disk_read_sectors(uint8_t drive, void* destination, uint32_t first_sector, uint8_t count);
// The same straight into `destination`, without the 64 KiB limit of one request: long runs of a
// file's data in few reads.
int disk_read_span(uint8_t drive, void* destination, uint32_t first_sector, uint32_t count);
// Copies sectors to `out_fd` at its position inside the kernel; the bytes copied, fewer than
// asked (0 included) where the drive cannot copy so or a read fails: the caller reads the rest.
uint64_t disk_copy_span(uint8_t drive, int out_fd, uint32_t first_sector, uint32_t count);
// Where a volume lies: its drive number, partition number and first 512-byte sector. 0 or -1.
int locate_volume(const QString& device_name, int* disk_number, int* partition_number,
                  uint32_t* start_sector);
