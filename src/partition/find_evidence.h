#pragma once
#include <QString>
#include <cstddef>
#include <cstdint>

class block_reader_c;
struct partition_item_s;

// Fills in what backs a find up, read from the drive: whether its backup boot sector (FAT32: the
// sector its parameter block names; NTFS: the sector behind the counted ones) carries the same
// parameters, whether the file system ends on the disk of `disk_sectors` sectors, and an NTFS
// volume's label from its $Volume record. `boot` is a copy of the find's boot sector. The reader's
// last block is gone afterwards.
void add_find_evidence(block_reader_c& reader, const uint8_t* boot, uint64_t disk_sectors,
                       partition_item_s& find);

// The $VOLUME_NAME of an NTFS file record of `size` bytes (update sequence applied here on a copy);
// empty when the record is not sound or has none. Hostile input: every offset is checked.
QString ntfs_record_volume_name(const uint8_t* record, size_t size);
