#pragma once
#include <QString>
#include <cstdint>

// Seconds since 1970 as local "yyyy-MM-dd HH:mm:ss", exactly as QDateTime writes it; empty for 0
// (unknown). Cheap for the many times of one day a listing holds.
QString cli_time_text(int64_t seconds);
