#pragma once
#include <QByteArray>
#include <QString>

// How a rewrite of sector 0 ended. Everything before `write_failed` left the drive untouched.
enum class rewrite_status_e {
  written,        // written and read back equal
  unchanged,      // the table on the disk already is the table to write: nothing was written
  reread_busy,    // written and read back equal, but the kernel still uses the old table
  not_ready,      // no drive chosen, or the search still runs
  nothing_found,  // no find that can be written: an empty table would help nobody
  too_large,      // the only finds do not fit the table's 32-bit fields
  sector_size,    // logical sectors are not 512 bytes
  gpt,            // the disk holds a GPT, which the MBR would destroy
  boot_sector,    // sector 0 is the boot sector of a volume that starts there (no partition table)
  mbr_table,      // a GPT repair on a disk whose sector 0 holds an MBR partition table
  no_room,        // the sound GPT copy leaves no room for the other one where it belongs
  mounted,        // a partition of the drive is mounted or in use
  valid_table,    // the current table is valid and the new one would change it (see detail)
  open_failed,    // the drive cannot be opened for writing or sector 0 cannot be read
  backup_failed,  // the old sector 0 could not be saved
  write_failed,   // the write itself failed; sector 0 may have changed
  verify_failed,  // the sector read back differs from what was written
  boot_sound,     // a boot-sector repair on a volume whose boot sector is sound
  no_backup,      // a boot-sector repair on a volume without a sound backup boot sector
  drops_entries,  // a GPT repair would leave out entries of an old array, and the user did not allow it
};

struct rewrite_result_s {
  rewrite_status_e status = rewrite_status_e::not_ready;
  QString backup_path;  // the saved old sector 0, once saved
  QString detail;       // the system's reason, for logs and the command line

  bool written() const {
    return status == rewrite_status_e::written || status == rewrite_status_e::reread_busy;
  }
};

// The language key of the message that tells the user about `status` (its %1 is the backup file).
QByteArray rewrite_status_key(rewrite_status_e status);
