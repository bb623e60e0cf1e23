/*
 * Maps each rewrite status to the language key of its message. not_ready and nothing_found share
 * one key, so the user sees the same message whether no drive was ready or nothing could be
 * written. A value outside the switch falls back to the write-failed key.
 */
#include "partition/rewrite_result.h"

QByteArray rewrite_status_key(rewrite_status_e status) {
  switch (status) {
    case rewrite_status_e::written:
      return "partition_repaired";
    case rewrite_status_e::unchanged:
      return "partition_unchanged";
    case rewrite_status_e::reread_busy:
      return "partition_reread_busy_warning";
    case rewrite_status_e::not_ready:
      return "partition_nothing_found_warning";
    case rewrite_status_e::nothing_found:
      return "partition_nothing_found_warning";
    case rewrite_status_e::too_large:
      return "partition_too_large_warning";
    case rewrite_status_e::sector_size:
      return "partition_sector_size_warning";
    case rewrite_status_e::gpt:
      return "partition_gpt_warning";
    case rewrite_status_e::boot_sector:
      return "partition_boot_sector_warning";
    case rewrite_status_e::mbr_table:
      return "gpt_mbr_table_warning";
    case rewrite_status_e::no_room:
      return "gpt_no_room_warning";
    case rewrite_status_e::mounted:
      return "partition_mounted_warning";
    case rewrite_status_e::valid_table:
      return "partition_valid_table_warning";
    case rewrite_status_e::open_failed:
      return "partition_open_failed_warning";
    case rewrite_status_e::backup_failed:
      return "partition_backup_failed_warning";
    case rewrite_status_e::write_failed:
      return "partition_write_failed_warning";
    case rewrite_status_e::verify_failed:
      return "partition_verify_failed_warning";
    case rewrite_status_e::boot_sound:
      return "boot_sound_warning";
    case rewrite_status_e::no_backup:
      return "boot_no_backup_warning";
    case rewrite_status_e::drops_entries:
      return "gpt_drops_entries_warning";
  }
  return "partition_write_failed_warning";
}
