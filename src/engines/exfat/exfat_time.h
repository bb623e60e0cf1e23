#pragma once
#include <cstdint>

// An exFAT time stamp (the FAT date in the high 16 bits, the FAT time in the low ones), its
// 10-millisecond part (0 .. 199) and its UTC offset byte, in whole seconds since 1970-01-01. With
// a valid offset (bit 7; bits 0-6 a signed count of quarter hours) the stamp is that zone's time;
// without one it is read as local time, as FAT times are. 0 when the fields form no date.
int64_t exfat_time_to_seconds(uint32_t stamp, uint8_t ten_ms, uint8_t utc_offset);
