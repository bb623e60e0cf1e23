#pragma once
#include <cstdint>

// A FAT date and time, read as local time (daylight-saving flag 0), in seconds since 1970-01-01;
// 0 when the fields do not form a calendar date and time or the conversion fails.
int64_t fat_time_to_seconds(uint16_t date, uint16_t time);
