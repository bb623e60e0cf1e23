#pragma once
#include <cstdint>

class block_reader_c;
struct partition_item_s;

// An NTFS or FAT32 boot sector the partition search met at `find.start_sector` may be the backup
// of a volume whose own boot sector is broken: NTFS keeps its copy behind the counted sectors,
// FAT32 at the reserved sector the copy names. It is taken for a backup when the volume's
// structures (NTFS: the first record of its $MFT; FAT32: the media mark that begins its FAT) do
// not lie where the sector puts them as a boot sector, but do as a backup, and that volume starts
// at or after `free_from` (no earlier find covers it). Then `find` is moved to the volume's start
// and marked from_backup. `boot` is the sector's copy; the reader's last block is gone afterwards.
void place_backup_find(block_reader_c& reader, const uint8_t* boot, uint64_t free_from,
                       partition_item_s& find);
